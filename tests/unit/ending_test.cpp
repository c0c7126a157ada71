// The ending after a failure or the break, on fakes with no pause before the key wait, and the
// plain-words lines that standard error carries after the terminal is given back.
#include "ending.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "console/line_input.h"
#include "console/outside_end.h"
#include "console/print_statements.h"
#include "console/screen.h"
#include "console/screen_output.h"
#include "devices/channels.h"
#include "devices/printer.h"
#include "errors/fatal_report.h"
#include "numbers/random.h"
#include "platform/console_session.h"
#include "screen_fixture.h"

namespace {

using screen_testing::RowText;

// Passed to each EndingPolicy::For call below, so the tests that reach the key wait do not sleep
// before it.
constexpr std::chrono::milliseconds kNoPause{0};

// A machine without printers: no port opens.
class NoPrinters : public PrinterPlatform {
 public:
  std::unique_ptr<PrinterDevice> OpenPort(int) override { return nullptr; }
};

// The ends asked for from outside, as the keys and the break watch meet them.
class FakeEndAskingConsole : public ConsoleSession {
 public:
  ConsoleFound Open() override { return {}; }
  void Restore() override {}
  Display* ShownDisplay() override { return nullptr; }
  KeySource& Keys() override { return keys; }
  bool KeysTyped() const override { return true; }
  void SetResizeHandler(std::function<void(int, int)>) override {}
  // Hands over the request and puts back an empty one, so a request is met once. A test that wants
  // a second look to find one has to set asked again.
  EndAsked TakeEndAsked() override { return std::exchange(asked, EndAsked{}); }
  FakeKeySource keys;
  EndAsked asked;
};

// The services on fakes, with standard output the console.
class EndingTest : public ::testing::Test {
 protected:
  // Members are built in the order they stand here, and each one that takes others in its braces
  // comes after them, with services_ last. Moving screen_ or keys_ below its users would hand out
  // references to objects not yet built.
  Screen screen_{DisplayGeometry{}};
  FakeDisplay display_;
  FakeStandardOutput out_;
  ConsoleScreenOutput output_{screen_, display_, out_};
  NoPrinters printers_;
  PrinterPorts printer_{printers_};
  Channels channels_{printer_};
  PrintStatements print_{output_, channels_};
  FakeKeySource keys_;
  LineInput input_{output_, screen_, keys_, LineInputPolicy::For(true, true)};
  FakeClock clock_;
  RandomGenerator random_{clock_};
  WatchedKeys watched_keys_{keys_, false};
  FakeEndAskingConsole console_;
  OutsideEndWatch break_watch_{watched_keys_, watched_keys_, console_};
  // The services get keys_ itself and not watched_keys_, so the discards and leftover keys that
  // the tests check are those of the source the ending used.
  Services services_{screen_, output_, print_, input_, channels_, random_, keys_, clock_, break_watch_};
};

TEST_F(EndingTest, OnTheConsoleTheReportIsFollowedByTheKeyWait) {
  // Once these are discarded the queue is empty, and a read gives kEndOfInput at once, so the key
  // wait cannot hang the test.
  keys_.Type("typed ahead");
  // The call site is printed as two hexadecimal numbers of four digits: 0x1234 and 0x56 become
  // 1234:0056. The third argument is the cause, which comes back in outcome.causes and not in the
  // report on the screen.
  const RunTimeError error(ErrorKey{kErrorGroup, kDiskFull}, CallSite{0x1234, 0x56}, "no space left");
  const EndingOutcome outcome = EndAfterFailure(services_, EndingPolicy::For(true, true, kNoPause), error);
  // Two blanks follow the module name: one closes the name, the other opens the piece " at address
  // ".
  EXPECT_EQ(RowText(screen_, 2), "Disk full in module KEMBRIX  at address 1234:0056");
  EXPECT_EQ(RowText(screen_, 4), "Hit any key to return to system");
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{5, 1}));
  EXPECT_EQ(keys_.discards, 1) << "the type-ahead is discarded before the one key";
  EXPECT_EQ(outcome.unseen_report, "") << "the user has seen it";
  // The cause comes back even though the report itself was seen, with a line end added.
  EXPECT_EQ(outcome.causes, "no space left\n");
}

// The key wait needs both streams on the console, so either redirection turns it off. The cases
// share one fixture and the screen fills up across them, which is why only the policy and the
// outcome are checked.
TEST_F(EndingTest, WithoutTheKeyWaitTheReportIsLeftToShowAgain) {
  struct Case {
    const char* name;
    bool stdin_is_console;
    bool stdout_is_console;
    // Whether the report has to come back in unseen_report. It does when it went to the screen and
    // no key wait held it there.
    bool shown_again;
  };
  constexpr Case kCases[] = {
      {"standard input redirected", false, true, true},
      {"standard output redirected: the report is in its file", true, false, false},
  };
  const RunTimeError error(ErrorKey{kErrorGroup, kDiskFull}, CallSite{});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const EndingPolicy policy = EndingPolicy::For(c.stdin_is_console, c.stdout_is_console, kNoPause);
    EXPECT_FALSE(policy.key_wait);
    const EndingOutcome outcome = EndAfterFailure(services_, policy, error);
    EXPECT_EQ(outcome.unseen_report, c.shown_again ? FatalReport(error) : "");
    EXPECT_EQ(outcome.causes, "");
  }
  // Without a key wait the type-ahead is left alone, in both cases.
  EXPECT_EQ(keys_.discards, 0);
}

// The prompt and answer take columns 1 to 9, so the break's text starts at column 10 with no line
// end before it, unlike a failure report, which starts on a row of its own.
TEST_F(EndingTest, TheBreakIsReportedBehindTheCursor) {
  output_.PutScreenText("Count? 12");
  const EndingOutcome outcome =
      EndAfterFailure(services_, EndingPolicy::For(false, true, kNoPause), RunTimeError(kBreakPiece, CallSite{}));
  EXPECT_EQ(RowText(screen_, 1), "Count? 12*Break*");
  EXPECT_EQ(outcome.unseen_report, "*Break*");
  // The policy has no key wait here, so this one discard belongs to the break itself.
  EXPECT_EQ(keys_.discards, 1);
}

// A request from outside to end (SIGTERM, SIGHUP): no report, no key wait, even on the console, and the
// exit status it tells.
TEST_F(EndingTest, AnEndAskedForFromOutsideEndsAtOnceWithItsStatus) {
  output_.PutScreenText("Count? 12");
  keys_.Type("x");
  const RunTimeError error(ErrorKey{kOutsideEndGroup, 143}, CallSite{});
  const EndingOutcome outcome = EndAfterFailure(services_, EndingPolicy::For(true, true, kNoPause), error);
  EXPECT_EQ(RowText(screen_, 1), "Count? 12");
  EXPECT_EQ(RowText(screen_, 2), "") << "no report";
  EXPECT_EQ(outcome.unseen_report, "");
  EXPECT_EQ(outcome.exit_status, 143);
  EXPECT_EQ(keys_.discards, 0) << "no key wait";
  EXPECT_TRUE(keys_.KeyWaiting()) << "no key was taken";
}

// Each case carries the status 128 plus the signal number: 130 for the interrupt, 143 for
// terminate, 129 for hang-up. The last two travel as the number of a kOutsideEndGroup key; the
// interrupt's 130 is not in its key, which is plain kBreakPiece.
TEST(OutsideEndWatch, TheInterruptIsTheBreakAndAnyOtherEndsWithItsStatus) {
  struct Case {
    const char* name;
    EndAsked asked;
    ErrorKey raised;
  };
  const Case kCases[] = {
      {"interrupt", {EndAsked::Kind::kInterrupt, 130}, kBreakPiece},
      {"terminate", {EndAsked::Kind::kTerminate, 143}, ErrorKey{kOutsideEndGroup, 143}},
      {"hang-up", {EndAsked::Kind::kHangUp, 129}, ErrorKey{kOutsideEndGroup, 129}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeEndAskingConsole console;
    WatchedKeys watched(console.keys, true);
    OutsideEndWatch watch(watched, watched, console);
    console.keys.Type("ab");
    // With no request pending the watch passes keys through. This takes the "a" and leaves the "b"
    // for the check after the loop.
    EXPECT_EQ(watch.ReadKey(), CharacterKey('a'));
    EXPECT_FALSE(watch.BreakTyped());
    // One look through each of the three entry points. The request is set again each time because
    // taking it clears it.
    for (int look = 0; look < 3; ++look) {
      SCOPED_TRACE(look);
      console.asked = c.asked;
      try {
        // The request has to be met before a key is taken. If this call took the "b" first, the
        // last read of the case would give kEndOfInput.
        if (look == 0) watch.ReadKey();
        if (look == 1) watch.KeyWaiting();
        if (look == 2) watch.BreakTyped();
        // Reached only when the call returned normally. ADD_FAILURE notes the failure and lets the
        // remaining looks run.
        ADD_FAILURE() << "nothing raised";
      } catch (const RunTimeError& error) {
        EXPECT_EQ(error.key(), c.raised);
      }
    }
    EXPECT_EQ(watch.ReadKey(), CharacterKey('b')) << "the keys typed stay";
  }
}

// A console session that notes what the ending asks of it, in order.
class NotingConsole : public ConsoleSession {
 public:
  explicit NotingConsole(FakeStandardOutput& out) : out_(out) {}
  ConsoleFound Open() override { return {}; }
  // Each step adds an entry closed by a semicolon, so one string comparison checks the order and
  // the number of steps together.
  void Restore() override { steps += "restore;"; }
  Display* ShownDisplay() override { return nullptr; }
  KeySource& Keys() override { return keys_; }
  bool KeysTyped() const override { return true; }
  void SetResizeHandler(std::function<void(int, int)>) override {}
  bool WindowClosesAtEnd() const override { return window_of_its_own; }
  // Notes how much had reached standard output when the wait began, which lets the test tell a
  // report written before the wait from one written after it.
  void AwaitKey() override { steps += "key after " + std::to_string(out_.written.size()) + " bytes;"; }
  bool window_of_its_own = false;
  std::string steps;

 private:
  FakeStandardOutput& out_;
  FakeKeySource keys_;
};

class NoErrors : public StandardError {
 public:
  void Write(std::string_view) override {}
  bool ShowsUtf8() const override { return true; }
};

// A start-up failure in a console window that closes with the program waits for a key once the report is
// out; anywhere else it ends at once.
TEST(StartupFailure, WaitsForAKeyOnlyInAWindowThatClosesWithTheProgram) {
  const RunTimeError failure(ErrorKey{kStartupGroup, 1}, CallSite{});
  for (bool window : {false, true}) {
    SCOPED_TRACE(window ? "a window of its own" : "a console shared with others");
    FakeStandardOutput out;
    NoErrors errors;
    NotingConsole console(out);
    console.window_of_its_own = window;
    EXPECT_EQ(EndAfterStartupFailure(failure, EndingEdges{console, out, errors}), kExitAfterReport);
    // Rules out an empty report, for which "key after 0 bytes;" would match and prove nothing.
    ASSERT_FALSE(out.written.empty());
    // Built from the size after the ending has finished. Had anything been written after the key
    // wait, this total would be larger than the count noted in steps.
    const std::string key_wait = "key after " + std::to_string(out.written.size()) + " bytes;";
    EXPECT_EQ(console.steps, window ? "restore;" + key_wait : "restore;");
  }
}

TEST(DiagnosticLines, EachCauseLineIsNamedAfterTheProgram) {
  struct Case {
    const char* causes;
    const char* expected;
  };
  // The line end that closes "two" adds no empty third line. In the LPT1 row ESC, CR, DEL and tab
  // each become one question mark, while "[31m" stays as harmless plain characters.
  constexpr Case kCases[] = {
      {"", ""},
      {"the terminal is 79x24; NUMORA needs at least 80x24", "numora: the terminal is 79x24; NUMORA needs at least 80x24\n"},
      {"one\ntwo\n", "numora: one\nnumora: two\n"},
      {"one\n\ntwo", "numora: one\nnumora: two\n"},  // empty lines are left out
      {"LPT1 is /dev/x\x1b[31m\r\x7f\t (NUMORA_LPT1)", "numora: LPT1 is /dev/x?[31m??? (NUMORA_LPT1)\n"},
      {"lotto.tmp in /home/j\xc3\xb6rg", "numora: lotto.tmp in /home/j\xc3\xb6rg\n"},  // UTF-8 stays
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.causes);
    EXPECT_EQ(DiagnosticLines(c.causes, true), c.expected);
  }
}

// C1 controls (a CSI is U+009B, or the byte 9B) would act on the terminal as their C0 forms do.
TEST(ShownOnTerminal, ControlCharactersOfEitherSetBecomeQuestionMarks) {
  struct Case {
    const char* name;
    std::string_view text;
    bool utf8;
    std::string_view shown;
  };
  // Some literals are split, as in "\x9b" "31mb", because a hex escape takes in all the hex digits
  // that follow it. A well-formed two-byte control gives one question mark, but malformed bytes
  // give one each: the overlong form gives three, and the sequence cut short gives two before its
  // "x". Outside UTF-8 each byte stands alone, so C2 stays and 9B is replaced.
  constexpr Case kCases[] = {
      {"U+009B in UTF-8", "a\xc2\x9b" "31mb", true, "a?31mb"},
      {"U+0080 and U+009F", "\xc2\x80\xc2\x9f", true, "??"},
      {"U+00A0 and U+00E9 stay", "\xc2\xa0\xc3\xa9", true, "\xc2\xa0\xc3\xa9"},
      {"three- and four-byte characters stay", "\xe2\x82\xac\xf0\x9f\x8e\xb2", true, "\xe2\x82\xac\xf0\x9f\x8e\xb2"},
      {"a lone byte 9B in UTF-8", "a\x9b" "31m", true, "a?31m"},
      {"U+009B in an overlong form", "\xe0\x82\x9b", true, "???"},
      {"a sequence cut short", "\xe2\x82x", true, "??x"},
      {"the byte 9B in another locale", "a\x9b" "31m", false, "a?31m"},
      {"UTF-8 of U+009B in another locale", "\xc2\x9b", false, "\xc2?"},
      {"Latin-1 letters in another locale", "j\xf6rg\xa0", false, "j\xf6rg\xa0"},
      {"C0 and DEL in another locale", "\x1b\x7f", false, "??"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShownOnTerminal(c.text, c.utf8), c.shown);
  }
}

TEST(ExitStatusAfter, TheBreakAndTheStackMessageHaveTheirOwn) {
  struct Case {
    ErrorKey key;
    ExitStatus status;
  };
  // The status follows from the error's key. A disk error and a start-up failure, though of
  // different groups, share kExitAfterReport.
  constexpr Case kCases[] = {
      {ErrorKey{kErrorGroup, kDiskFull}, kExitAfterReport},
      {ErrorKey{kStartupGroup, 1}, kExitAfterReport},
      {kBreakPiece, kExitAfterBreak},
      {ErrorKey{kStartupLayerGroup, 0}, kExitAfterStackMessage},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key.group);
    EXPECT_EQ(ExitStatusAfter(RunTimeError(c.key, CallSite{})), c.status);
  }
}

}  // namespace
