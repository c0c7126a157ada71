// The program's screens on an 80 by 25 terminal: the dialogue, the colours, the answer editor and the reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "support/pty_dialogue.h"
#include "support/screen_scenarios.h"
#include "support/pty_session.h"

namespace e2e {
namespace {

// The terminal on a pseudo-terminal, for the screen scenarios every console shares.
struct PtyHarness {
  using Session = PtySession;
  // Left empty so that IsSkipped() stays false and SetUp always goes on to Start().
  static void SkipWhereUnavailable() {}
  static std::unique_ptr<PtySession> Start() { return std::make_unique<PtySession>(); }
  // The new session is built before the assignment destroys the old one, so both exist for a
  // moment. A reference taken from the old session dangles afterwards; callers fetch session()
  // again after this call.
  static void StartAgain(std::unique_ptr<PtySession>& session) { session = std::make_unique<PtySession>(); }
  static std::vector<std::vector<CellColours>> AllColours(PtySession& session) {
    // Rows and columns on the screen count from 1 and the vectors from 0, so the cell at 25,80
    // lands in cells[24][79]. The fixed 25 by 80 matches the sizes that the scenarios assert.
    std::vector<std::vector<CellColours>> cells(25);
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) cells[row - 1].push_back(session.Colours(row, column));
    }
    return cells;
  }
  static void ExpectNothingLeftAfterTheEnd(PtySession& session) {
    EXPECT_FALSE(session.ReadWorkFile("lotto.tmp").has_value()) << "lotto.tmp left behind";
  }
};
INSTANTIATE_TYPED_TEST_SUITE_P(TerminalScreens, ScreenScenarios, PtyHarness);

// lotto.tmp is a directory, so creating the PickFile after the printer question fails.
TEST(TerminalScreens, FileErrorReportsTheErrorAndWaitsForAKey) {
  PtyOptions options;
  // A failed ASSERT here only leaves the lambda, not the test body; gtest still records the
  // failure.
  options.prepare = [](const std::string& dir) { ASSERT_EQ(mkdir((dir + "/lotto.tmp").c_str(), 0755), 0); };
  PtySession session(options);
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  session.Send("1\r");
  ASSERT_TRUE(session.WaitForRow(9, Asked(kPrinterPrompt))) << session.Dump();
  session.Send("N\r");
  // The key prompt is the lowest row of the report, so waiting for it first means that rows 9 to
  // 12 can then be read without a wait of their own.
  ASSERT_TRUE(session.WaitForRow(13, kHitAnyKey)) << session.Dump();
  EXPECT_EQ(session.RowText(9), Asked(kPrinterPrompt, "N")) << session.Dump();
  EXPECT_EQ(session.RowText(10), "") << session.Dump();
  // The address is matched by form only, four hex digits on each side of the colon. regex_match
  // must cover the whole row, so stray text before or after the message fails too.
  EXPECT_TRUE(std::regex_match(session.RowText(11), std::regex("Path/File access error in module KEMBRIX  at "
                                                               "address [0-9A-F]{4}:[0-9A-F]{4}")))
      << session.Dump();
  EXPECT_EQ(session.RowText(12), "") << session.Dump();
  // Gives a program that would end right after the report time to do so, or the check of Exited()
  // below would prove little.
  session.Settle();
  EXPECT_FALSE(session.Exited()) << "ended without the key wait" << session.Dump();
  ASSERT_TRUE(PressKeyUntilExit(session)) << session.Dump();
  EXPECT_EQ(session.ExitCode(), 1) << "the exit status after a report";
}

TEST(TerminalScreens, CtrlTShowsAndHidesTheKeyLabelRow) {
  PtySession session;
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  session.Send("ab");
  ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt, "ab"))) << session.Dump();
  session.Send(keys::kCtrlT);
  // Each label fills eight columns, so key 2 starts at column 9 and key 10 at column 73. No
  // padding follows "10" because row text comes without trailing blanks.
  std::string labels;
  for (int key = 1; key <= 9; ++key) labels += std::to_string(key) + std::string(7, ' ');
  labels += "10";
  ASSERT_TRUE(session.WaitForRow(25, labels)) << session.Dump();
  // The labels may be visible before the cursor is back at the answer, so the cursor is read only
  // once output has paused.
  ASSERT_TRUE(session.WaitForInputWait()) << session.Dump();
  EXPECT_EQ(session.RowText(kCountRow), Asked(kCountPrompt, "ab")) << session.Dump();
  EXPECT_EQ(session.Cursor(), (CursorPosition{kCountRow, kCountAnswerColumn + 2})) << session.Dump();
  EXPECT_EQ(session.Colours(25, 1).foreground, kBlue);
  EXPECT_EQ(session.Colours(25, 1).background, kLightGrey);
  session.Send(keys::kCtrlT);
  ASSERT_TRUE(session.WaitForRow(25, "")) << session.Dump();
  EXPECT_EQ(session.Colours(25, 1).background, kLightGrey);
  // Typing on after both toggles shows that the editor kept "ab" and its insert position.
  session.Send("c");
  EXPECT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt, "abc"))) << session.Dump();
}

// Standard output into a file, standard input on the terminal: prompts and answers go to the file, the
// typed echo and the display changes to the terminal.
TEST(TerminalScreens, RedirectedOutputGetsThePromptsAndTheTerminalTheEcho) {
  PtyOptions options;
  options.stdout_to_file = true;
  PtySession session(options);
  std::string expected;
  // Each call compares the whole file so far, not just its tail, so an extra or missing byte
  // anywhere stops the dialogue at the next prompt. While the file does not exist, the empty
  // optional compares unequal and the wait goes on.
  auto answer = [&](std::string_view prompt, std::string_view text) {
    expected += prompt;
    ASSERT_TRUE(session.WaitUntil([&] { return session.ReadWorkFile("stdout.txt") == expected; }))
        << "stdout.txt: [" << session.ReadWorkFile("stdout.txt").value_or("(none)") << "]\nexpected: [" << expected
        << "]" << session.Dump();
    session.Send(text);
    ASSERT_TRUE(session.WaitForText(text)) << "echo of " << text << session.Dump();
    session.Send("\r");
    // The answer joins the expected text only after Enter, as the file is to hold it with CR LF
    // behind it: after the first call, the start prompt and "N\r\n".
    expected += std::string(text) + "\r\n";
  };
  ASSERT_NO_FATAL_FAILURE(answer(kStartPrompt, "N"));
  // The banner is written between the first answer and the count prompt, so it must be added
  // before the next call compares the file.
  expected += BannerBytes();
  ASSERT_NO_FATAL_FAILURE(answer(kCountPrompt, "0"));
  EXPECT_EQ(session.Colours(1, 1).background, kLightGrey) << "the display is not in the program's colours";
  ASSERT_NO_FATAL_FAILURE(answer(kPrinterPrompt, "N"));
  ASSERT_NO_FATAL_FAILURE(answer(kReviewPrompt, "n"));
  ASSERT_NO_FATAL_FAILURE(answer("      " + std::string(kStatsPrompt), "n"));
  expected += "\r\n";
  ASSERT_NO_FATAL_FAILURE(answer(kSixPrompt, "n"));
  ASSERT_NO_FATAL_FAILURE(answer(kContinuePrompt, "N"));
  ASSERT_TRUE(session.WaitForExit()) << session.Dump();
  EXPECT_EQ(session.ExitCode(), 0);
  // Compared once more after the exit, since no later prompt checks the last answer's line or
  // anything written after it.
  EXPECT_EQ(session.ReadWorkFile("stdout.txt"), expected);
  // Searches the raw bytes rather than the screen, so a prompt that was drawn and then erased
  // would still be found.
  EXPECT_EQ(session.Output().find("Do you"), std::string::npos) << "a prompt reached the terminal";
}

// A terminal that cannot show the program's 80 by 25 colour grid fails at the switch after the start question.
TEST(TerminalScreens, TerminalWithoutTheColourGridReportsIllegalFunctionCall) {
  struct Case {
    const char* name;
    const char* term;
    int columns;
  };
  // One column short of the 80 needed; the rows keep their default of 25.
  const Case kCases[] = {{"79 columns", "xterm-256color", 79}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    options.term = c.term;
    options.columns = c.columns;
    PtySession session(options);
    ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
    session.Send("N\r");
    // The question is still on row 1 because the switch that would have cleared the screen failed;
    // the report follows below it, with the message on row 3 between two empty rows.
    ASSERT_TRUE(session.WaitForRow(5, kHitAnyKey)) << session.Dump();
    EXPECT_EQ(session.RowText(1), Asked(kStartPrompt, "N")) << session.Dump();
    EXPECT_EQ(session.RowText(2), "") << session.Dump();
    EXPECT_TRUE(std::regex_match(session.RowText(3), std::regex("Illegal function call in module KEMBRIX  at "
                                                                "address [0-9A-F]{4}:[0-9A-F]{4}")))
        << session.Dump();
    EXPECT_EQ(session.RowText(4), "") << session.Dump();
    ASSERT_TRUE(PressKeyUntilExit(session)) << session.Dump();
    EXPECT_EQ(session.ExitCode(), 1) << "the exit status after a start-up failure report";
  }
}

}  // namespace
}  // namespace e2e
