// The program's screens as every console shows them: one scenario a test, run on each kind of session
// (the terminal on a pseudo-terminal, the page in a browser) through a harness that says how that session
// starts, starts again, reads every cell's colours and what a finished run leaves behind.
//
// A harness is a type with
//   using Session = ...;                                     the session type (PtySession, BrowserSession)
//   static void SkipWhereUnavailable();                      GTEST_SKIP where the session cannot run here
//   static std::unique_ptr<Session> Start();                 a new session at the start question
//   static void StartAgain(std::unique_ptr<Session>&);       the program started afresh
//   static std::vector<std::vector<CellColours>> AllColours(Session&);   [row - 1][column - 1]
//   static void ExpectNothingLeftAfterTheEnd(Session&);      what a normal end must leave (no pick file...)
// and is instantiated with INSTANTIATE_TYPED_TEST_SUITE_P(TerminalScreens, ScreenScenarios, Harness); ctest
// discovers them with NO_PRETTY_TYPES, as TerminalScreens.BannerShows...<0>.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/pty_dialogue.h"

namespace e2e {

// The noon of the frozen clock, in hundredths of a second since midnight.
inline constexpr int kScenarioNoonHundredths = 12 * 3600 * 100;

template <typename Harness>
class ScreenScenarios : public ::testing::Test {
 protected:
  using Session = typename Harness::Session;

  void SetUp() override {
    Harness::SkipWhereUnavailable();
    if (IsSkipped()) return;
    session_ = Harness::Start();
  }

  Session& session() { return *session_; }

  // Every cell of the grid blue on light grey (blanks: light grey behind), as the colour grid makes them.
  void ExpectBlueOnLightGreyEverywhere() {
    std::vector<std::vector<CellColours>> cells = Harness::AllColours(session());
    ASSERT_EQ(cells.size(), 25u);
    int wrong_cells = 0;
    for (int row = 1; row <= 25; ++row) {
      ASSERT_EQ(cells[row - 1].size(), 80u);
      const std::string text = session().RowText(row);
      for (int column = 1; column <= 80; ++column) {
        const CellColours& colours = cells[row - 1][column - 1];
        bool glyph = column <= static_cast<int>(text.size()) && text[column - 1] != ' ';
        if (colours.default_background || colours.background != kLightGrey ||
            (glyph && (colours.default_foreground || colours.foreground != kBlue))) {
          if (++wrong_cells <= 3) ADD_FAILURE() << "colours of cell " << row << "," << column << session().Dump();
        }
      }
    }
    EXPECT_EQ(wrong_cells, 0);
  }

  std::unique_ptr<Session> session_;
};

TYPED_TEST_SUITE_P(ScreenScenarios);

TYPED_TEST_P(ScreenScenarios, StartQuestionUsesTheDefaultColoursOnAnOtherwiseBlankScreen) {
  auto& session = this->session();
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

TYPED_TEST_P(ScreenScenarios, BannerShowsBlueTextOnLightGreyOverTheWholeGrid) {
  auto& session = this->session();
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
  this->ExpectBlueOnLightGreyEverywhere();
}

// Six sets: a review page of five sets and the pause, the sixth set, the tally table, the most-drawn six.
TYPED_TEST_P(ScreenScenarios, PickRunShowsReviewTallyAndMostDrawnSix) {
  auto& session = this->session();
  PickRunDraws run = DrawPickRun(6, kScenarioNoonHundredths);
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
  ASSERT_NO_FATAL_FAILURE(this->ExpectBlueOnLightGreyEverywhere());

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
  ASSERT_NO_FATAL_FAILURE(this->ExpectBlueOnLightGreyEverywhere());

  session.Send("N\r");
  ASSERT_TRUE(session.WaitForExit()) << session.Dump();
  EXPECT_EQ(session.ExitCode(), 0);
  TypeParam::ExpectNothingLeftAfterTheEnd(session);
}

// A continue answer other than N starts a PickRun that looks like the first, with every count back at zero;
// with the review declined the tally table scrolls inside rows 6 to 20.
TYPED_TEST_P(ScreenScenarios, NextPickRunStartsAfreshWithCountsAtZero) {
  auto& session = this->session();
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
  ASSERT_NO_FATAL_FAILURE(this->ExpectBlueOnLightGreyEverywhere());

  ASSERT_NO_FATAL_FAILURE(Answer(session, "0", 9, Asked(kPrinterPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "N", 6, Asked(kReviewPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "n", 7, "      " + Asked(kStatsPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "y", 21, Asked(kSixPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "y", 24, Asked(" 0  0  0  0  0  0 " + std::string(kContinuePrompt))));
  ExpectRows(session, 6, {"      " + Asked(kStatsPrompt, "y")});
  ExpectRows(session, 7, TallyTableRows(Tally{}));
  ExpectRows(session, 21, {Asked(kSixPrompt, "y"), "", Trimmed(kSixHeading)});
}

// A count answer that does not convert: the answer row, an empty row, the message, then the prompt again;
// a number then goes on to the printer question.
TYPED_TEST_P(ScreenScenarios, UnconvertibleCountIsAskedAgain) {
  struct Case {
    const char* answer;
    std::vector<std::string> rows_after_answer;
  };
  const Case kCases[] = {
      {"abc", {"", "Redo from start"}},
      {"1E39", {"", "Overflow", "Redo from start"}},
      {"40000%", {"", "Type mismatch", "Redo from start"}},
  };
  bool first = true;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.answer);
    if (!first) {
      ASSERT_NO_FATAL_FAILURE(TypeParam::StartAgain(this->session_));
    }
    first = false;
    auto& session = this->session();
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

// Ctrl-C: "*Break*" behind the typed text, the key wait, the end with the break's exit status. The key
// typed right behind Ctrl-C is typed ahead: discarded, so the program still waits for a key.
TYPED_TEST_P(ScreenScenarios, CtrlCShowsBreakBehindTheTypedTextAndWaitsForAKey) {
  auto& session = this->session();
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  session.Send("12");
  ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt, "12"))) << session.Dump();
  session.Send(std::string(keys::kCtrlC) + "x");
  ASSERT_TRUE(session.WaitForRow(kCountRow + 1, kHitAnyKey)) << session.Dump();
  EXPECT_EQ(session.RowText(kCountRow), Asked(kCountPrompt, "12*Break*")) << session.Dump();
  ExpectRows(session, kCountRow + 2, std::vector<std::string>(25 - kCountRow - 1, ""));
  session.Settle(std::chrono::milliseconds(800));
  EXPECT_FALSE(session.Exited()) << "ended without waiting for a fresh key" << session.Dump();
  ASSERT_TRUE(PressKeyUntilExit(session)) << session.Dump();
  EXPECT_EQ(session.ExitCode(), 130) << "the exit status after the break";
}

REGISTER_TYPED_TEST_SUITE_P(ScreenScenarios, StartQuestionUsesTheDefaultColoursOnAnOtherwiseBlankScreen,
                            BannerShowsBlueTextOnLightGreyOverTheWholeGrid, PickRunShowsReviewTallyAndMostDrawnSix,
                            NextPickRunStartsAfreshWithCountsAtZero, UnconvertibleCountIsAskedAgain,
                            CtrlCShowsBreakBehindTheTypedTextAndWaitsForAKey);

}  // namespace e2e
