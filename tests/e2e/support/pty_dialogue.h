// The program's questions as the terminal shows them (from the reference's texts), and the steps every terminal
// test takes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "reference/expected_output.h"
#include "support/pty_session.h"

namespace e2e {

// The questions as the terminal shows them: each prompt of the reference with its "? ".
inline const std::string kStartPrompt = ::Asked(kManualPrompt);
inline const std::string kCountPrompt = ::Asked(::kCountPrompt);
inline const std::string kPrinterPrompt = ::Asked(::kPrinterPrompt);
inline const std::string kReviewPrompt = ::Asked(::kReviewPrompt);
inline const std::string kPausePrompt = ::Asked(::kPausePrompt);
inline const std::string kStatsPrompt = ::Asked(::kStatsPrompt);
inline const std::string kSixPrompt = ::Asked(::kSixPrompt);
inline const std::string kContinuePrompt = ::Asked(::kContinuePrompt);

inline constexpr Rgb kBlue{0, 0, 0xAA};
inline constexpr Rgb kLightGrey{0xAA, 0xAA, 0xAA};
// The count question's answer starts right behind its prompt and "? " on row 8.
inline constexpr int kCountRow = 8;
inline constexpr int kCountAnswerColumn = static_cast<int>(std::string_view(::kCountPrompt).size() + 2) + 1;

// The text without its trailing blanks, as RowText gives a row.
inline std::string Trimmed(std::string_view text) {
  std::string out(text);
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

// A question row as the screen shows it: the prompt with its "? " and the answer, trailing blanks dropped.
inline std::string Asked(std::string_view prompt, std::string_view answer = "") {
  return Trimmed(std::string(prompt) + std::string(answer));
}

// One set as the review shows it, trailing blank dropped.
inline std::string SetRow(const PickSet& set) { return Trimmed(SetLine(set)); }

// The tally table as the most-drawn six leaves it: heading, rule, the eleven rows of pairs, an empty row.
inline std::vector<std::string> TallyTableRows(const Tally& tally) {
  std::vector<std::string> rows;
  for (const std::string& line : TallyTableLines(tally)) rows.push_back(Trimmed(line));
  rows.push_back("");
  return rows;
}

// Expects the rows from first_row on to show the texts, one row each.
template <typename Session>
void ExpectRows(const Session& session, int first_row, const std::vector<std::string>& texts) {
  for (size_t i = 0; i < texts.size(); ++i) {
    int row = first_row + static_cast<int>(i);
    EXPECT_EQ(session.RowText(row), texts[i]) << "row " << row << session.Dump();
  }
}

// Types the answer with Enter and waits until the row shows the next question.
template <typename Session>
void Answer(Session& session, std::string_view answer, int next_row, const std::string& next_question) {
  session.Send(std::string(answer) + "\r");
  ASSERT_TRUE(session.WaitForRow(next_row, next_question)) << session.Dump();
}

// Waits until the count question's row shows the answer with the cursor at the answer position.
template <typename Session>
::testing::AssertionResult ShowsAnswer(Session& session, const std::string& answer, int position) {
  CursorPosition cursor{kCountRow, kCountAnswerColumn + position};
  bool shown = session.WaitUntil([&] {
    return session.RowText(kCountRow) == Asked(kCountPrompt, answer) && session.Cursor() == cursor;
  });
  if (shown) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected answer [" << answer << "] with the cursor at " << cursor.row << ","
                                       << cursor.column << session.Dump();
}

// Starts the program and answers the start question with N, so that it waits at the count question. (Any
// session with the terminal session's calls: a pseudo-terminal, the page in a browser.)
template <typename Session>
void StartAtCountQuestion(Session& session) {
  ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
  session.Send("N\r");
  ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt))) << session.Dump();
  ASSERT_TRUE(session.WaitUntil([&] { return session.Cursor() == CursorPosition{kCountRow, kCountAnswerColumn}; }))
      << session.Dump();
}

// Presses keys until the program ends: keys typed during the pause before the key wait are discarded.
template <typename Session>
bool PressKeyUntilExit(Session& session) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    session.Send("x");
    if (session.WaitForExit(std::chrono::milliseconds(1500))) return true;
  }
  return false;
}

}  // namespace e2e
