// The program's fixed prompts and texts as the terminal shows them, and the steps every terminal test takes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "support/pty_session.h"

namespace e2e {

inline constexpr std::string_view kStartPrompt = " Do you need a copy of the Manual printed out Y or N ? ";
inline constexpr std::string_view kCountPrompt = " How many quick pick numbers do you want ? ";
inline constexpr std::string_view kPrinterPrompt = " Do you want a print out of theses on numbers to printer Y or N? ";
inline constexpr std::string_view kReviewPrompt = " Do you want to see the numbers Y or N ? ";
inline constexpr std::string_view kPausePrompt = " Press Enter to Continue ? ";
inline constexpr std::string_view kStatsPrompt = " Do you want to see the stats on the numbers Y or N ? ";
inline constexpr std::string_view kSixPrompt = " Do you want to see the 6 most picked numbers Y or N ? ";
inline constexpr std::string_view kContinuePrompt = " Do you want to Continue Y or N ? ";
inline constexpr std::string_view kNameLine = " PROGRAM NAME: NUMORA v1.02";
inline constexpr std::string_view kDescriptionLine1 =
    " DISCRIPTION: Made for Illinois lotto. That has 6 numbers from 1 to 54 ";
inline constexpr std::string_view kDescriptionLine2 = " will also work for state that has 6 numbers from 1 to 54 ";
inline constexpr std::string_view kHitAnyKey = "Hit any key to return to system";

inline constexpr Rgb kBlue{0, 0, 0xAA};
inline constexpr Rgb kLightGrey{0xAA, 0xAA, 0xAA};
// The count question's answer starts right behind its prompt on row 8.
inline constexpr int kCountRow = 8;
inline constexpr int kCountAnswerColumn = static_cast<int>(kCountPrompt.size()) + 1;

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

// The integer text form of a print statement: a blank for the sign, the digits, a blank.
inline std::string IntegerText(int value) {
  std::string text(1, ' ');
  text += std::to_string(value);
  text += ' ';
  return text;
}

// Starts the program and answers the start question with N, so that it waits at the count question.
inline void StartAtCountQuestion(PtySession& session) {
  ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
  session.Send("N\r");
  ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt))) << session.Dump();
  ASSERT_TRUE(session.WaitUntil([&] { return session.Cursor() == CursorPosition{kCountRow, kCountAnswerColumn}; }))
      << session.Dump();
}

// Presses keys until the program ends: keys typed during the pause before the key wait are discarded.
inline bool PressKeyUntilExit(PtySession& session) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    session.Send("x");
    if (session.WaitForExit(std::chrono::milliseconds(1500))) return true;
  }
  return false;
}

}  // namespace e2e
