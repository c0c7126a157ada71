// Every way the program ends gives the terminal back as it was: modes, main screen, cursor and colours.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <functional>
#include <iostream>
#include <string>

#include "support/pty_dialogue.h"
#include "support/pty_session.h"

namespace e2e {
namespace {

constexpr std::string_view kShellLine = "user@host:~$ numora";

// Answers every question of one PickRun with "no" and ends the program.
void EndNormally(PtySession& session) {
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  session.Send("0\r");
  ASSERT_TRUE(session.WaitForText(Asked(kPrinterPrompt))) << session.Dump();
  session.Send("N\r");
  ASSERT_TRUE(session.WaitForText(Asked(kReviewPrompt))) << session.Dump();
  session.Send("n\r");
  ASSERT_TRUE(session.WaitForText(Asked(kStatsPrompt))) << session.Dump();
  session.Send("n\r");
  ASSERT_TRUE(session.WaitForText(Asked(kSixPrompt))) << session.Dump();
  session.Send("n\r");
  ASSERT_TRUE(session.WaitForText(Asked(kContinuePrompt))) << session.Dump();
  session.Send("N\r");
  ASSERT_TRUE(session.WaitForExit()) << session.Dump();
}

// Ctrl-C at the count question, then a key at the break report.
void EndWithBreak(PtySession& session) {
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  session.Send("12");
  ASSERT_TRUE(session.WaitForText(Asked(kCountPrompt, "12"))) << session.Dump();
  session.Send(keys::kCtrlC);
  ASSERT_TRUE(session.WaitForText(kHitAnyKey)) << session.Dump();
  ASSERT_TRUE(PressKeyUntilExit(session)) << session.Dump();
}

// lotto.tmp is a directory (made by the case's preparation), so the program ends with a file error.
void EndWithFileError(PtySession& session) {
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  session.Send("1\r");
  ASSERT_TRUE(session.WaitForText(Asked(kPrinterPrompt))) << session.Dump();
  session.Send("N\r");
  ASSERT_TRUE(session.WaitForText(kHitAnyKey)) << session.Dump();
  ASSERT_TRUE(PressKeyUntilExit(session)) << session.Dump();
}

// SIGTERM while the editor waits, in insert mode with a typed answer.
void EndWithTerminateSignal(PtySession& session) {
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  session.Send(keys::kIns);
  session.Send("12");
  ASSERT_TRUE(session.WaitForText(Asked(kCountPrompt, "12"))) << session.Dump();
  ASSERT_EQ(kill(session.Pid(), SIGTERM), 0);
  ASSERT_TRUE(session.WaitForExit()) << session.Dump();
}

TEST(TerminalRestore, EveryWayOutGivesTheTerminalBack) {
  struct Case {
    const char* name;
    std::function<void(PtySession&)> run;
    bool lotto_tmp_is_directory;
    int exit_status;
    const char* diagnostic;  // the line standard error shows on the terminal given back, or nullptr
    bool unix_signal = false;  // ended by a Unix signal
  };
  // (numora.exe under wine is ended by wine at a Unix signal: Windows has none to catch.)
  const Case kCases[] = {
      {"normal end", EndNormally, false, 0, nullptr},
      {"break and key", EndWithBreak, false, 130, nullptr},
      {"error report and key", EndWithFileError, true, 1, "numora: lotto.tmp is a directory; it is left alone"},
      {"SIGTERM while an answer is typed", EndWithTerminateSignal, false, 128 + SIGTERM, nullptr, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.unix_signal && !CurrentProgram().takes_unix_signals) {
      std::cout << "[ SKIPPED  ] " << c.name << ": the program under test takes no Unix signals\n";
      continue;
    }
    PtyOptions options;
    options.preamble = std::string(kShellLine) + "\r\n";
    if (c.lotto_tmp_is_directory) {
      options.prepare = [](const std::string& dir) { ASSERT_EQ(mkdir((dir + "/lotto.tmp").c_str(), 0755), 0); };
    }
    PtySession session(options);
    ASSERT_NO_FATAL_FAILURE(c.run(session));
    EXPECT_EQ(session.ExitCode(), c.exit_status) << session.Dump();
    EXPECT_TRUE(SameTerminalModes(session.TermiosAtStart(), session.TermiosNow()))
        << "at start: " << DescribeTermios(session.TermiosAtStart())
        << "\nat end:   " << DescribeTermios(session.TermiosNow());
    EXPECT_FALSE(session.AltScreen()) << session.Dump();
    EXPECT_EQ(session.RowText(1), kShellLine) << session.Dump();
    int first_free_row = 2;
    if (c.diagnostic != nullptr) {
      EXPECT_EQ(session.RowText(first_free_row++), c.diagnostic) << session.Dump();
    }
    for (int row = first_free_row; row <= 25; ++row) {
      EXPECT_EQ(session.RowText(row), "") << "row " << row << session.Dump();
    }
    EXPECT_EQ(session.Cursor(), (CursorPosition{first_free_row, 1})) << session.Dump();
    EXPECT_TRUE(session.CursorVisible()) << session.Dump();
    EXPECT_EQ(session.CursorShape(), 1) << "cursor shape not the terminal's default block";
    session.ShowAsShell("$ ");
    CellColours colours = session.Colours(first_free_row, 1);
    EXPECT_TRUE(colours.default_foreground && colours.default_background) << "colours left set for the shell";
  }
}

// The cursor style the user had before the program (set by the shell's line, as a user's profile does) is
// the one after it: the program asks the terminal at start and gives its answer back at the end.
TEST(TerminalRestore, CursorStyleFoundAtStartIsGivenBack) {
  struct Case {
    const char* name;
    std::string_view style;  // DECSCUSR sent before the program starts
    int shape;               // libvterm's shape after the program: 1 block, 2 underline, 3 bar
  };
  const Case kCases[] = {
      {"steady underline", "\x1b[4 q", 2},
      {"steady bar", "\x1b[6 q", 3},
      {"steady block", "\x1b[2 q", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    options.preamble = std::string(kShellLine) + "\r\n" + std::string(c.style);
    PtySession session(options);
    ASSERT_NO_FATAL_FAILURE(EndNormally(session));
    EXPECT_EQ(session.ExitCode(), 0);
    const std::string& output = session.Output();
    // Asked first in the start-up sequences, before the alternate screen and the first prompt.
    EXPECT_EQ(output.find("\x1bP$q q\x1b\\\x1b[c\x1b[?1049h\x1b[?25l\x1b[?1036s\x1b[?1036h"), 0u);
    std::string ending = "\x1b[?1049l\x1b[?1036r" + std::string(c.style);
    ASSERT_GE(output.size(), ending.size());
    EXPECT_EQ(output.substr(output.size() - ending.size()), ending);
    EXPECT_EQ(session.CursorShape(), c.shape) << session.Dump();
  }
}

// With meta-sends-escape on, Alt with a letter or a digit comes as ESC and the key: each rings the bell and
// types nothing, ESC P (Alt-P, which also opens a terminal's reply until every reply is in) included.
TEST(TerminalRestore, AltWithALetterOrDigitRingsTheBell) {
  PtySession session;
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  session.Send("ab");
  ASSERT_TRUE(session.WaitForText(Asked(kCountPrompt, "ab"))) << session.Dump();
  session.Settle();
  int bells_before = session.BellCount();
  for (std::string_view alt_key : {"\x1bP", "\x1bx", "\x1b" "5"}) {
    session.Send(alt_key);
    session.Settle();
  }
  session.Send("c");
  ASSERT_TRUE(session.WaitForText(Asked(kCountPrompt, "abc"))) << session.Dump();
  EXPECT_EQ(session.BellCount() - bells_before, 3) << session.Dump();
}

}  // namespace
}  // namespace e2e
