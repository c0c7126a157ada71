// The terminal's replies to the program's questions (the cursor style, then the device attributes as the
// sentinel): asked before the alternate screen, never typed however split, late, missing or endless they
// are, and none left for the shell after the end.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "support/pty_dialogue.h"
#include "support/pty_session.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

// The questions as the program asks them: the cursor style (DECRQSS), then Primary Device Attributes.
constexpr std::string_view kQuestions = "\x1bP$q q\x1b\\\x1b[c";
constexpr std::string_view kUnderline = "\x1b[4 q";
// The terminal's answer to the device attributes question, as a VT220-like terminal gives it.
constexpr std::string_view kSentinel = "\x1b[?62;22c";

// Lets the time pass while the terminal goes on answering and showing the program's output.
void PassTime(PtySession& session, milliseconds time) {
  auto end = std::chrono::steady_clock::now() + time;
  session.WaitUntil([&] { return std::chrono::steady_clock::now() >= end; }, time + milliseconds(1000));
}

// Ctrl-C at the current question, then a key at the break report: the program ends.
void EndWithBreak(PtySession& session) {
  session.Send(keys::kCtrlC);
  ASSERT_TRUE(session.WaitForText(kHitAnyKey)) << session.Dump();
  ASSERT_TRUE(PressKeyUntilExit(session)) << session.Dump();
}

TEST(TerminalReplies, QuestionsComeFirstBeforeTheAlternateScreen) {
  // A terminal that keeps a cursor per screen (kitty) answers for the screen that is shown when it is asked:
  // the user's own, to which the end returns.
  PtySession session;
  ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
  const std::string& output = session.Output();
  EXPECT_EQ(output.rfind(kQuestions, 0), 0u) << "the questions open the start-up write";
  EXPECT_LT(output.find(kQuestions), output.find("\x1b[?1049h"));
  ASSERT_NO_FATAL_FAILURE(EndWithBreak(session));
}

TEST(TerminalReplies, RepliesInPiecesFarApartNeverType) {
  // ESC P 1 $ r, then 200 ms later the rest of the style and the start of the sentinel, and so on.
  PtyOptions options;
  options.preamble = std::string(kUnderline);
  options.answer_piece_bytes = 5;
  options.answer_piece_gap = milliseconds(200);
  PtySession session(options);
  ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
  PassTime(session, milliseconds(1200));
  EXPECT_EQ(session.RowText(1), Asked(kStartPrompt)) << session.Dump();
  EXPECT_EQ(session.BellCount(), 0) << "no piece of a reply is a key";
  session.Send("N");
  ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt, "N"))) << session.Dump();
  ASSERT_NO_FATAL_FAILURE(EndWithBreak(session));
  EXPECT_EQ(session.CursorShape(), 2) << "the underline told in pieces comes back" << session.Dump();
}

TEST(TerminalReplies, StartUpDoesNotWaitForRepliesAndLateOnesNeverType) {
  // The answers come 3 s after the questions: the first question is answered before them, and they come
  // while the program waits at the next one.
  PtyOptions options;
  options.preamble = std::string(kUnderline);
  options.answer_delay = milliseconds(3000);
  PtySession session(options);
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  session.Send("1");
  ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt, "1"))) << session.Dump();
  PassTime(session, milliseconds(3500));
  session.Send("2");
  ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt, "12"))) << session.Dump();
  ASSERT_NO_FATAL_FAILURE(EndWithBreak(session));
  EXPECT_EQ(session.CursorShape(), 2) << session.Dump();
}

TEST(TerminalReplies, RepliesCutRightAfterTheirEscNeverTypeAndEscStillClears) {
  // A slow link cuts each reply right after its ESC and brings the rest 100 ms later (longer than the Esc
  // time), the replies coming this long after the start, while the user types; then Esc clears the answer.
  for (int delay_ms : {50, 300, 1500, 3000}) {
    SCOPED_TRACE(std::to_string(delay_ms) + " ms");
    PtyOptions options;
    options.preamble = std::string(kUnderline);
    options.answer_delay = milliseconds(delay_ms);
    options.answer_cut_after_escape = true;
    options.answer_piece_gap = milliseconds(100);
    options.hold_terminal = true;
    const auto replies_in = std::chrono::steady_clock::now() + milliseconds(delay_ms + 400);
    PtySession session(options);
    ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
    std::string typed;
    do {
      typed += static_cast<char>('0' + typed.size() % 10);
      session.Send(typed.substr(typed.size() - 1));
      ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt, typed))) << session.Dump();
      PassTime(session, milliseconds(150));
    } while (std::chrono::steady_clock::now() < replies_in);
    EXPECT_EQ(session.RowText(kCountRow), Asked(kCountPrompt, typed)) << session.Dump();
    EXPECT_EQ(session.BellCount(), 0) << "a piece of a reply was a key" << session.Dump();
    // Every reply is in: Esc is the Esc key after the usual short time, far less than a reply's wait.
    session.Send(keys::kEsc);
    ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt), milliseconds(500))) << session.Dump();
    session.Send("7");
    ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt, "7"))) << session.Dump();
    ASSERT_NO_FATAL_FAILURE(EndWithBreak(session));
    EXPECT_EQ(session.InputLeftForTheShell(), "");
    EXPECT_EQ(session.CursorShape(), 2) << "the underline told in pieces comes back" << session.Dump();
  }
}

TEST(TerminalReplies, ATerminalThatNeverAnswersKeepsEveryKey) {
  PtyOptions options;
  options.answers = false;
  PtySession session(options);
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  session.Send("12");
  session.Send(keys::kEsc);
  session.Settle();  // longer than the Esc time: the Esc key clears the answer
  session.Send("3");
  ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt, "3"))) << session.Dump();
  ASSERT_NO_FATAL_FAILURE(EndWithBreak(session));
  // Given back after at most a second's wait for the sentinel, with the default cursor style.
  const std::string& output = session.Output();
  EXPECT_TRUE(output.ends_with("\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1049l\x1b[?1036r")) << session.Dump();
}

TEST(TerminalReplies, RepliesStillOnTheirWayAtTheEndAreNotLeftForTheShell) {
  // Replies 300 ms late; Ctrl-C and a key pressed at once, so the program ends before they come.
  struct Case {
    const char* name;
    bool stdout_to_file;  // no key wait: the program ends at once
  };
  for (const Case& c : {Case{"ending at once", true}, Case{"after the key wait", false}}) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    options.answer_delay = milliseconds(300);
    options.hold_terminal = true;
    options.stdout_to_file = c.stdout_to_file;
    PtySession session(options);
    ASSERT_TRUE(session.WaitUntil([&] { return session.Output().find("\x1b[?1049h") != std::string::npos; }));
    session.Send(std::string(keys::kCtrlC) + "x");
    if (c.stdout_to_file) {
      ASSERT_TRUE(session.WaitForExit()) << session.Dump();
    } else {
      ASSERT_TRUE(session.WaitForText(kHitAnyKey)) << session.Dump();
      ASSERT_TRUE(PressKeyUntilExit(session)) << session.Dump();
    }
    EXPECT_EQ(session.InputLeftForTheShell(), "");
    EXPECT_EQ(session.ExitCode(), 130) << "the exit status after the break";
  }
}

// Runs to the start question, sends the bytes as the terminal, then the sentinel and a key: the key is
// the first thing typed. Gives the program's peak memory.
long PeakMemoryWithReply(const std::string& reply) {
  PtyOptions options;
  options.answers = false;
  PtySession session(options);
  EXPECT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
  constexpr size_t kBlock = 4096;
  const size_t shown = session.Output().size();
  for (size_t at = 0; at < reply.size(); at += kBlock) {
    session.Send(std::string_view(reply).substr(at, kBlock));
    if (session.Output().size() != shown) {
      ADD_FAILURE() << "the reply typed: the program wrote to the terminal";
      break;
    }
  }
  session.Send(std::string(kSentinel) + "N");
  EXPECT_TRUE(session.WaitForRow(1, Asked(kStartPrompt, "N"))) << session.Dump();
  EXPECT_EQ(session.BellCount(), 0) << session.Dump();
  EndWithBreak(session);
  return session.PeakRssKb();
}

TEST(TerminalReplies, AnEndlessReplyNeverTypesNorGrowsMemory) {
  // Eight megabytes of a device control string that never ends, every byte but ESC among them (Ctrl-C and
  // Enter too), ended by the sentinel.
  std::string endless = "\x1bP1";
  endless.reserve(8u << 20);
  for (size_t i = 0; endless.size() < (8u << 20); ++i) {
    char byte = static_cast<char>(i * 7 % 256);
    endless += byte == '\x1b' ? 'x' : byte;
  }
  long plain = PeakMemoryWithReply("");
  long with_endless = PeakMemoryWithReply(endless);
  EXPECT_LT(with_endless, plain + 4096) << "kilobytes";
}

}  // namespace
}  // namespace e2e
