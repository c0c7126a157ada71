// The program's screens in the page, as on an 80 by 25 terminal on Linux: the dialogue, the colours, the
// review, tally and most-drawn six, a second PickRun, answers asked again, the break, the end and the
// start again; from the local server and from disk.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "page_support.h"

namespace web {
namespace {

using namespace e2e::keys;
using e2e::kContinuePrompt;
using e2e::kCountPrompt;
using e2e::kPausePrompt;
using e2e::kPrinterPrompt;
using e2e::kReviewPrompt;
using e2e::kSixPrompt;
using e2e::kStartPrompt;
using e2e::kStatsPrompt;

using PageScreens = PageTest;

TEST_F(PageScreens, StartQuestionShowsInThePcsTextColours) {
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
  ASSERT_TRUE(session.WaitUntil([&] {
    return session.Cursor() == CursorPosition{1, static_cast<int>(kStartPrompt.size()) + 1};
  })) << session.Dump();
  EXPECT_EQ(session.Last().cursor_shape, "underline");  // the text phase's overwrite mode
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(session.RowText(row), "") << session.Dump();
  // Attribute 7 is the terminal's default colours, which the page makes the PC's light grey on black.
  CellColours colours = session.Colours(1, 2);
  EXPECT_TRUE(colours.default_foreground);
  EXPECT_TRUE(colours.default_background);
  EXPECT_EQ(session.Evaluate("window.numoraPage.terminal.options.theme.foreground"), "\"#AAAAAA\"");
  EXPECT_EQ(session.Evaluate("window.numoraPage.terminal.options.theme.background"), "\"#000000\"");
}

TEST_F(PageScreens, BannerShowsBlueTextOnLightGreyOverTheWholeGrid) {
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
  session.Settle();
  const std::vector<std::string> expected = {
      std::string(kNameLine), "", "", "", "", Trimmed(kDescriptionLine1), Trimmed(kDescriptionLine2),
      Asked(kCountPrompt)};
  for (int row = 1; row <= 25; ++row) {
    std::string want = row <= static_cast<int>(expected.size()) ? expected[row - 1] : "";
    EXPECT_EQ(session.RowText(row), want) << "row " << row << session.Dump();
  }
  EXPECT_EQ(session.Cursor(), (CursorPosition{kCountRow, kCountAnswerColumn}));
  EXPECT_EQ(session.Last().cursor_shape, "block");  // mode 9's overwrite mode
  int wrong_cells = 0;
  std::vector<std::vector<CellColours>> cells = session.AllColours();
  ASSERT_EQ(cells.size(), 25u);
  for (int row = 1; row <= 25; ++row) {
    ASSERT_EQ(cells[row - 1].size(), 80u);
    for (int column = 1; column <= 80; ++column) {
      const CellColours& colours = cells[row - 1][column - 1];
      bool glyph = column <= static_cast<int>(session.RowText(row).size()) &&
                   session.RowText(row)[column - 1] != ' ';
      if (colours.default_background || colours.background != kLightGrey ||
          (glyph && (colours.default_foreground || colours.foreground != kBlue))) {
        if (++wrong_cells <= 3) ADD_FAILURE() << "colours of cell " << row << "," << column;
      }
    }
  }
  EXPECT_EQ(wrong_cells, 0);
}

// Six sets: a review page of five sets and the pause, the sixth set, the tally table, the most-drawn six.
TEST_F(PageScreens, PickRunShowsReviewTallyAndMostDrawnSix) {
  PickRunDraws run = DrawPickRun(6, kNoonHundredths);
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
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

  ASSERT_NO_FATAL_FAILURE(Answer(session, "", 9, "      " + Asked(kStatsPrompt)));
  ExpectRows(session, 6, {"", "", SetRow(run.sets[5])});
  ASSERT_NO_FATAL_FAILURE(Answer(session, "y", 21, Asked(kSixPrompt)));
  session.Settle();
  ExpectRows(session, 7, TallyTableRows(run.tally));

  std::string six = SixNumbersText(run.tally);
  ASSERT_NO_FATAL_FAILURE(Answer(session, "y", 24, Asked(six + std::string(kContinuePrompt))));
  ExpectRows(session, 21, {Asked(kSixPrompt, "y"), "", Trimmed(kSixHeading)});
  EXPECT_EQ(session.Cursor(), (CursorPosition{24, static_cast<int>(six.size() + kContinuePrompt.size()) + 1}));

  session.Send("N\r");
  ASSERT_TRUE(session.WaitForExit()) << session.Dump();
  EXPECT_EQ(session.ExitCode(), 0);
  EXPECT_EQ(session.Evaluate("window.numoraPage.causes.length"), "0");
}

// A continue answer other than N starts a PickRun that looks like the first, with every count at zero.
TEST_F(PageScreens, NextPickRunStartsAfreshWithCountsAtZero) {
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
  session.Settle();
  std::vector<std::string> first_banner = session.Last().rows;
  for (auto [answer, next_prompt] : {std::pair{"1", &kPrinterPrompt}, {"N", &kReviewPrompt}, {"n", &kStatsPrompt},
                                     {"n", &kSixPrompt}, {"n", &kContinuePrompt}}) {
    session.Send(std::string(answer) + "\r");
    ASSERT_TRUE(session.WaitForText(Asked(*next_prompt))) << session.Dump();
  }
  ASSERT_NO_FATAL_FAILURE(Answer(session, "", kCountRow, Asked(kCountPrompt)));
  ASSERT_TRUE(session.WaitForRow(24, "")) << session.Dump();
  session.Settle();
  ExpectRows(session, 1, first_banner);

  ASSERT_NO_FATAL_FAILURE(Answer(session, "0", 9, Asked(kPrinterPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "N", 6, Asked(kReviewPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "n", 7, "      " + Asked(kStatsPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "y", 21, Asked(kSixPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "y", 24, Asked(" 0  0  0  0  0  0 " + std::string(kContinuePrompt))));
  ExpectRows(session, 7, TallyTableRows(Tally{}));
}

// A count answer that does not convert: the answer row, an empty row, the message, then the prompt again.
TEST_F(PageScreens, UnconvertibleCountIsAskedAgain) {
  struct Case {
    const char* answer;
    std::vector<std::string> rows_after_answer;
  };
  const Case kCases[] = {
      {"abc", {"", "Redo from start"}},
      {"1E39", {"", "Overflow", "Redo from start"}},
  };
  BrowserSession session;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.answer);
    ASSERT_TRUE(session.OpenPage()) << session.Failure();
    ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
    session.Send(std::string(c.answer) + "\r");
    int prompt_row = kCountRow + 1 + static_cast<int>(c.rows_after_answer.size());
    ASSERT_TRUE(session.WaitForRow(prompt_row, Asked(kCountPrompt))) << session.Dump();
    EXPECT_EQ(session.RowText(kCountRow), Asked(kCountPrompt, c.answer)) << session.Dump();
    for (size_t i = 0; i < c.rows_after_answer.size(); ++i) {
      EXPECT_EQ(session.RowText(kCountRow + 1 + static_cast<int>(i)), c.rows_after_answer[i]) << session.Dump();
    }
    EXPECT_TRUE(session.WaitUntil([&] { return session.Cursor() == CursorPosition{prompt_row, kCountAnswerColumn}; }))
        << session.Dump();
  }
}

// Ctrl-C: "*Break*" behind the typed text, the key wait, the end of the run; then the page starts the
// program again on Enter, as from the start.
TEST_F(PageScreens, BreakEndsTheRunAndThePageStartsItAgain) {
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
  session.Send("12");
  ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt, "12"))) << session.Dump();
  session.Send(std::string(kCtrlC) + "x");  // the key typed right behind Ctrl-C is typed ahead: discarded
  ASSERT_TRUE(session.WaitForRow(kCountRow + 1, kHitAnyKey)) << session.Dump();
  EXPECT_EQ(session.RowText(kCountRow), Asked(kCountPrompt, "12*Break*")) << session.Dump();
  session.Settle(std::chrono::milliseconds(800));
  EXPECT_FALSE(session.Exited()) << "ended without waiting for a fresh key" << session.Dump();
  ASSERT_TRUE(e2e::PressKeyUntilExit(session)) << session.Dump();
  EXPECT_EQ(session.ExitCode(), 130);
  EXPECT_FALSE(session.Last().alt_screen) << "the program's screen was not left" << session.Dump();
  EXPECT_TRUE(session.WaitForText("NUMORA has ended. Press Enter to start it again.")) << session.Dump();
  EXPECT_EQ(session.Evaluate("document.getElementById('ended').hidden"), "false");

  session.Send("\r");
  ASSERT_TRUE(session.WaitUntil([&] { return session.Last().runs == 2 && session.Last().phase == "running"; }))
      << session.Dump();
  ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(session.RowText(row), "") << session.Dump();
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
}

// Opened from disk (file://), where a page may not read the files beside it, the page runs all the same.
TEST_F(PageScreens, PageOpenedFromDiskRuns) {
  BrowserSession session(PageOptions{.from_disk = true});
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "2", 9, Asked(kPrinterPrompt)));
}

// A reload in the middle of a run starts the program afresh in the new page.
TEST_F(PageScreens, ReloadInTheMiddleOfARunStartsAfresh) {
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
  session.Send("1000000\rN\r");
  session.Reload();
  ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
}

}  // namespace
}  // namespace web
