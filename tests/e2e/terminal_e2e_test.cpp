// The program's screens on an 80 by 25 terminal: the dialogue, the colours, the answer editor and the reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "support/pty_dialogue.h"
#include "support/pty_session.h"

namespace e2e {
namespace {

// The noon of the frozen clock, in hundredths of a second since midnight.
constexpr int kNoonHundredths = 12 * 3600 * 100;

TEST(TerminalScreens, StartQuestionUsesTheTerminalsDefaultColours) {
  PtySession session;
  ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
  ASSERT_TRUE(session.WaitUntil([&] {
    return session.Cursor() == CursorPosition{1, static_cast<int>(kStartPrompt.size()) + 1};
  })) << session.Dump();
  for (int column : {1, 2, 30, 80}) {
    SCOPED_TRACE(column);
    CellColours colours = session.Colours(1, column);
    EXPECT_TRUE(colours.default_foreground);
    EXPECT_TRUE(colours.default_background);
  }
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(session.RowText(row), "") << session.Dump();
}

TEST(TerminalScreens, BannerShowsBlueTextOnLightGreyOverTheWholeGrid) {
  PtySession session;
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  session.Settle();
  const std::vector<std::string> expected = {
      std::string(kNameLine), "", "", "", "", Trimmed(kDescriptionLine1), Trimmed(kDescriptionLine2),
      Asked(kCountPrompt)};
  for (int row = 1; row <= 25; ++row) {
    std::string want = row <= static_cast<int>(expected.size()) ? expected[row - 1] : "";
    EXPECT_EQ(session.RowText(row), want) << "row " << row << session.Dump();
  }
  EXPECT_EQ(session.Cursor(), (CursorPosition{kCountRow, kCountAnswerColumn}));
  int wrong_cells = 0;
  for (int row = 1; row <= 25; ++row) {
    std::string cells = session.RowCells(row);
    for (int column = 1; column <= 80; ++column) {
      CellColours colours = session.Colours(row, column);
      bool glyph = cells[column - 1] != ' ';
      if (colours.background != kLightGrey || (glyph && colours.foreground != kBlue)) {
        if (++wrong_cells <= 3) ADD_FAILURE() << "colours of cell " << row << "," << column;
      }
    }
  }
  EXPECT_EQ(wrong_cells, 0);
}

// Six sets: a review page of five sets and the pause, the sixth set, the tally table, the most-drawn six.
TEST(TerminalScreens, PickRunShowsReviewTallyAndMostDrawnSix) {
  PickRunDraws run = DrawPickRun(6, kNoonHundredths);
  PtySession session;
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "6", 9, Asked(kPrinterPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "N", 6, Asked(kReviewPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "y", 18, Asked(kPausePrompt)));
  session.Settle();
  std::vector<std::string> page = {""};
  for (int i = 0; i < 5; ++i) page.insert(page.end(), {"", SetRow(run.sets[i])});
  page.insert(page.end(), {"", Asked(kPausePrompt), "", ""});
  ExpectRows(session, 6, page);
  EXPECT_EQ(session.RowText(1), kNameLine);
  EXPECT_EQ(session.Cursor(), (CursorPosition{18, static_cast<int>(kPausePrompt.size()) + 1}));
  EXPECT_EQ(session.Colours(8, 3).foreground, kBlue);
  EXPECT_EQ(session.Colours(8, 3).background, kLightGrey);

  ASSERT_NO_FATAL_FAILURE(Answer(session, "", 9, "      " + Asked(kStatsPrompt)));
  ExpectRows(session, 6, {"", "", SetRow(run.sets[5])});
  ExpectRows(session, 10, std::vector<std::string>(11, ""));

  ASSERT_NO_FATAL_FAILURE(Answer(session, "y", 21, Asked(kSixPrompt)));
  session.Settle();
  ExpectRows(session, 6, {""});
  ExpectRows(session, 7, TallyTableRows(run.tally));  // scrolled up inside rows 7 to 20

  std::string six = SixNumbersText(run.tally);
  ASSERT_NO_FATAL_FAILURE(Answer(session, "y", 24, Asked(six + std::string(kContinuePrompt))));
  ExpectRows(session, 21, {Asked(kSixPrompt, "y"), "", Trimmed(kSixHeading)});
  EXPECT_EQ(session.Cursor(), (CursorPosition{24, static_cast<int>(six.size() + kContinuePrompt.size()) + 1}));

  session.Send("N\r");
  ASSERT_TRUE(session.WaitForExit()) << session.Dump();
  EXPECT_EQ(session.ExitCode(), 0);
  EXPECT_FALSE(session.ReadWorkFile("lotto.tmp").has_value()) << "lotto.tmp left behind";
}

// A continue answer other than N starts a PickRun that looks like the first, with every count back at zero;
// with the review declined the tally table scrolls inside rows 6 to 20.
TEST(TerminalScreens, NextPickRunStartsAfreshWithCountsAtZero) {
  PtySession session;
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  session.Settle();
  std::vector<std::string> first_banner;
  for (int row = 1; row <= 25; ++row) first_banner.push_back(session.RowText(row));
  for (auto [answer, next_prompt] : {std::pair{"1", kPrinterPrompt}, {"N", kReviewPrompt}, {"n", kStatsPrompt},
                                     {"n", kSixPrompt}, {"n", kContinuePrompt}}) {
    session.Send(std::string(answer) + "\r");
    ASSERT_TRUE(session.WaitForText(Asked(next_prompt))) << session.Dump();
  }
  ASSERT_NO_FATAL_FAILURE(Answer(session, "", kCountRow, Asked(kCountPrompt)));
  ASSERT_TRUE(session.WaitForRow(24, "")) << session.Dump();
  session.Settle();
  ExpectRows(session, 1, first_banner);
  EXPECT_EQ(session.Cursor(), (CursorPosition{kCountRow, kCountAnswerColumn}));

  ASSERT_NO_FATAL_FAILURE(Answer(session, "0", 9, Asked(kPrinterPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "N", 6, Asked(kReviewPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "n", 7, "      " + Asked(kStatsPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "y", 21, Asked(kSixPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "y", 24, Asked(" 0  0  0  0  0  0 " + std::string(kContinuePrompt))));
  ExpectRows(session, 6, {"      " + Asked(kStatsPrompt, "y")});
  ExpectRows(session, 7, TallyTableRows(Tally{}));
  ExpectRows(session, 21, {Asked(kSixPrompt, "y"), "", Trimmed(kSixHeading)});
}

// A count answer that does not convert: the answer row, an empty row, the message, then the prompt again.
TEST(TerminalScreens, UnconvertibleCountIsAskedAgain) {
  struct Case {
    const char* answer;
    std::vector<std::string> rows_after_answer;
  };
  const Case kCases[] = {
      {"abc", {"", "Redo from start"}},
      {"1E39", {"", "Overflow", "Redo from start"}},
      {"40000%", {"", "Type mismatch", "Redo from start"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.answer);
    PtySession session;
    ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
    session.Send(std::string(c.answer) + "\r");
    int prompt_row = kCountRow + 1 + static_cast<int>(c.rows_after_answer.size());
    ASSERT_TRUE(session.WaitForRow(prompt_row, Asked(kCountPrompt))) << session.Dump();
    EXPECT_EQ(session.RowText(kCountRow), Asked(kCountPrompt, c.answer)) << session.Dump();
    for (size_t i = 0; i < c.rows_after_answer.size(); ++i) {
      EXPECT_EQ(session.RowText(kCountRow + 1 + static_cast<int>(i)), c.rows_after_answer[i]) << session.Dump();
    }
    EXPECT_TRUE(session.WaitUntil([&] { return session.Cursor() == CursorPosition{prompt_row, kCountAnswerColumn}; }))
        << session.Dump();
    session.Send("0\r");
    EXPECT_TRUE(session.WaitForRow(prompt_row + 1, Asked(kPrinterPrompt))) << session.Dump();
  }
}

TEST(TerminalScreens, CtrlCShowsBreakBehindTheTypedTextAndWaitsForAKey) {
  PtySession session;
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  session.Send("12");
  ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt, "12"))) << session.Dump();
  // The key typed right behind Ctrl-C is typed ahead: discarded, so the program still waits for a key.
  session.Send(std::string(keys::kCtrlC) + "x");
  ASSERT_TRUE(session.WaitForRow(kCountRow + 1, kHitAnyKey)) << session.Dump();
  EXPECT_EQ(session.RowText(kCountRow), Asked(kCountPrompt, "12*Break*")) << session.Dump();
  session.Settle(std::chrono::milliseconds(1000));
  EXPECT_FALSE(session.Exited()) << "ended without waiting for a fresh key" << session.Dump();
  ASSERT_TRUE(PressKeyUntilExit(session)) << session.Dump();
  EXPECT_EQ(session.ExitCode(), 130) << "the exit status after the break";
}

// lotto.tmp is a directory, so creating the PickFile after the printer question fails.
TEST(TerminalScreens, FileErrorReportsTheErrorAndWaitsForAKey) {
  PtyOptions options;
  options.prepare = [](const std::string& dir) { ASSERT_EQ(mkdir((dir + "/lotto.tmp").c_str(), 0755), 0); };
  PtySession session(options);
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  session.Send("1\r");
  ASSERT_TRUE(session.WaitForRow(9, Asked(kPrinterPrompt))) << session.Dump();
  session.Send("N\r");
  ASSERT_TRUE(session.WaitForRow(13, kHitAnyKey)) << session.Dump();
  EXPECT_EQ(session.RowText(9), Asked(kPrinterPrompt, "N")) << session.Dump();
  EXPECT_EQ(session.RowText(10), "") << session.Dump();
  EXPECT_TRUE(std::regex_match(session.RowText(11), std::regex("Path/File access error in module KEMBRIX  at "
                                                               "address [0-9A-F]{4}:[0-9A-F]{4}")))
      << session.Dump();
  EXPECT_EQ(session.RowText(12), "") << session.Dump();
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
  std::string labels;
  for (int key = 1; key <= 9; ++key) labels += std::to_string(key) + std::string(7, ' ');
  labels += "10";
  ASSERT_TRUE(session.WaitForRow(25, labels)) << session.Dump();
  ASSERT_TRUE(session.WaitForInputWait()) << session.Dump();
  EXPECT_EQ(session.RowText(kCountRow), Asked(kCountPrompt, "ab")) << session.Dump();
  EXPECT_EQ(session.Cursor(), (CursorPosition{kCountRow, kCountAnswerColumn + 2})) << session.Dump();
  EXPECT_EQ(session.Colours(25, 1).foreground, kBlue);
  EXPECT_EQ(session.Colours(25, 1).background, kLightGrey);
  session.Send(keys::kCtrlT);
  ASSERT_TRUE(session.WaitForRow(25, "")) << session.Dump();
  EXPECT_EQ(session.Colours(25, 1).background, kLightGrey);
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
  auto answer = [&](std::string_view prompt, std::string_view text) {
    expected += prompt;
    ASSERT_TRUE(session.WaitUntil([&] { return session.ReadWorkFile("stdout.txt") == expected; }))
        << "stdout.txt: [" << session.ReadWorkFile("stdout.txt").value_or("(none)") << "]\nexpected: [" << expected
        << "]" << session.Dump();
    session.Send(text);
    ASSERT_TRUE(session.WaitForText(text)) << "echo of " << text << session.Dump();
    session.Send("\r");
    expected += std::string(text) + "\r\n";
  };
  ASSERT_NO_FATAL_FAILURE(answer(kStartPrompt, "N"));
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
  EXPECT_EQ(session.ReadWorkFile("stdout.txt"), expected);
  EXPECT_EQ(session.Output().find("Do you"), std::string::npos) << "a prompt reached the terminal";
}

// A terminal that cannot show the program's 80 by 25 colour grid fails at the switch after the start question.
TEST(TerminalScreens, TerminalWithoutTheColourGridReportsIllegalFunctionCall) {
  struct Case {
    const char* name;
    const char* term;
    int columns;
  };
  const Case kCases[] = {{"79 columns", "xterm-256color", 79}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    options.term = c.term;
    options.columns = c.columns;
    PtySession session(options);
    ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
    session.Send("N\r");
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
