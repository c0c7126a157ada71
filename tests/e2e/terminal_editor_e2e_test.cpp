// The answer editor on the terminal: its keys, the 255-character limit, answers across rows, the cursor shapes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pty_dialogue.h"
#include "support/pty_session.h"

namespace e2e {
namespace {

using namespace keys;

// The bytes of several keys, pressed one after another.
std::string Keys(std::initializer_list<std::string_view> parts) {
  std::string bytes;
  for (std::string_view part : parts) bytes += part;
  return bytes;
}

// Keys sent at once to the count question; the row shows the answer and the cursor sits at its position.
TEST(AnswerEditor, KeysEditTheAnswer) {
  struct Case {
    const char* name;
    std::string keys;
    std::string answer;
    int position;
    int bells;
  };
  const std::vector<Case> kCases = {
      {"typing overwrites from the cursor", Keys({"abcd", kHome, "XY"}), "XYcd", 2, 0},
      {"Ins inserts at the cursor", Keys({"abcd", kHome, kIns, "XY"}), "XYabcd", 2, 0},
      {"Left moves one back", Keys({"abc", kLeft, kLeft, "X"}), "aXc", 2, 0},
      {"Left ends insert mode", Keys({"abc", kIns, kLeft, "X"}), "abX", 3, 0},
      {"Backspace keeps insert mode", Keys({"abc", kLeft, kIns, kBackspace, "X"}), "aXc", 2, 0},
      {"Right moves over the answer", Keys({"abc", kHome, kRight, "X"}), "aXc", 2, 0},
      {"Right at the end adds a blank", Keys({"ab", kRight, "c"}), "ab c", 4, 0},
      {"End goes to the end of the answer", Keys({"abc", kHome, kEnd, "d"}), "abcd", 4, 0},
      {"Ctrl-Left goes to the start of the word", Keys({"one two", kCtrlLeft, "X"}), "one Xwo", 5, 0},
      {"Ctrl-Left passes the blanks, then the word", Keys({"one two", kCtrlLeft, kCtrlLeft, "X"}), "Xne two", 1, 0},
      {"Ctrl-Right goes to the start of the next word", Keys({"one, two", kHome, kCtrlRight, "X"}), "one, Xwo", 6,
       0},
      {"Ctrl-End deletes to the end", Keys({"abcdef", kHome, kRight, kRight, kCtrlEnd}), "ab", 2, 0},
      {"Tab stops count from the answer start", Keys({"ab", kTab, "c"}), "ab      c", 9, 0},
      {"Backspace deletes left of the cursor", Keys({"abc", kBackspace}), "ab", 2, 0},
      {"Backspace at position 0 deletes the first character", Keys({"abc", kHome, kBackspace}), "bc", 0, 0},
      {"Del deletes under the cursor", Keys({"abc", kHome, kDel}), "bc", 0, 0},
      {"Del at the end does nothing", Keys({"abc", kDel}), "abc", 3, 0},
      {"Up rings the bell and changes nothing", Keys({"ab", kUp}), "ab", 2, 1},
      {"Ctrl-A is entered and shown as its glyph", Keys({"ab", "\x01"}), "ab\u263A", 3, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PtySession session;
    ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
    session.Send(c.keys);
    EXPECT_TRUE(ShowsAnswer(session, c.answer, c.position));
    session.Settle();
    EXPECT_EQ(session.BellCount(), c.bells) << session.Dump();
  }
}

// The section sign (code 21, Ctrl-U), the heart (3, Ctrl-C), the pilcrow (20, Ctrl-T), the note (13, Enter)
// and the left arrow (27, Esc) are glyphs of control codes: typed, they are dropped, never keys (no erase,
// no break, no key labels, no end of the answer).
TEST(AnswerEditor, TypedSymbolsOfControlCodesAreDropped) {
  struct Case {
    std::string keys;
    std::string answer;
  };
  const Case kCases[] = {{"a\u00A7b\u2665c\u00B6d", "abcd"}, {"x\u266Ay\u2190z", "xyz"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.answer);
    PtySession session;
    ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
    session.Send(c.keys);
    EXPECT_TRUE(ShowsAnswer(session, c.answer, static_cast<int>(c.answer.size())));
    session.Settle();
    EXPECT_EQ(session.RowText(kCountRow), Asked(kCountPrompt, c.answer)) << session.Dump();
    EXPECT_EQ(session.RowText(25), "") << session.Dump();
    EXPECT_EQ(session.BellCount(), 0) << session.Dump();
    EXPECT_FALSE(session.Exited()) << session.Dump();
  }
}

// A lone Esc is told from a key sequence by the pause after it, so the test waits for its effect.
TEST(AnswerEditor, EscErasesTheWholeAnswer) {
  PtySession session;
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  session.Send(Keys({"abc", kLeft}));
  ASSERT_TRUE(ShowsAnswer(session, "abc", 2));
  session.Send(kEsc);
  ASSERT_TRUE(ShowsAnswer(session, "", 0));
  session.Send("xy");
  EXPECT_TRUE(ShowsAnswer(session, "xy", 2));
}

// 255 characters fill rows 8 to 11; one more rings the bell and is refused, Backspace still works.
TEST(AnswerEditor, AnswerStopsAt255CharactersWithTheBell) {
  PtySession session;
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  std::string answer;
  while (answer.size() < 255) answer += static_cast<char>('0' + answer.size() % 10);
  session.Send(answer);
  const int first_row_length = 80 - kCountAnswerColumn + 1;
  const std::vector<std::string> rows = {
      Asked(kCountPrompt, answer.substr(0, first_row_length)), answer.substr(first_row_length, 80),
      answer.substr(first_row_length + 80, 80), answer.substr(first_row_length + 160)};
  ASSERT_TRUE(session.WaitUntil([&] {
    return session.RowText(11) == rows[3] && session.Cursor() == CursorPosition{11, 59};
  })) << session.Dump();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(session.RowText(kCountRow + i), rows[i]) << session.Dump();

  session.Send("x");
  ASSERT_TRUE(session.WaitUntil([&] { return session.BellCount() == 1; })) << session.Dump();
  session.Settle();
  EXPECT_EQ(session.RowText(11), rows[3]) << session.Dump();
  EXPECT_EQ(session.RowText(12), "") << session.Dump();
  EXPECT_EQ(session.Cursor(), (CursorPosition{11, 59}));

  session.Send(kBackspace);
  EXPECT_TRUE(session.WaitUntil([&] {
    return session.RowText(11) == rows[3].substr(0, rows[3].size() - 1) && session.Cursor() == CursorPosition{11, 58};
  })) << session.Dump();
  EXPECT_EQ(session.BellCount(), 1);
}

// An answer that reaches column 80 puts the cursor on the next row; Enter there leaves that row empty.
TEST(AnswerEditor, AnswerEndingInColumn80ContinuesOnTheNextRow) {
  PtySession session;
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  const int first_row_length = 80 - kCountAnswerColumn + 1;
  std::string answer = "1" + std::string(first_row_length - 2, ' ') + "2";  // the count 12
  session.Send(answer);
  ASSERT_TRUE(session.WaitUntil([&] { return session.Cursor() == CursorPosition{kCountRow + 1, 1}; }))
      << session.Dump();
  EXPECT_EQ(session.RowText(kCountRow), Asked(kCountPrompt, answer)) << session.Dump();
  session.Send(kLeft);
  ASSERT_TRUE(session.WaitUntil([&] { return session.Cursor() == CursorPosition{kCountRow, 80}; }))
      << session.Dump();
  session.Send(kEnd);
  ASSERT_TRUE(session.WaitUntil([&] { return session.Cursor() == CursorPosition{kCountRow + 1, 1}; }))
      << session.Dump();
  session.Send(kEnter);
  ASSERT_TRUE(session.WaitForRow(kCountRow + 2, Asked(kPrinterPrompt))) << session.Dump();
  EXPECT_EQ(session.RowText(kCountRow + 1), "") << session.Dump();
}

// Enter with the cursor on the first row of a wrapped answer takes the whole answer, and the next output
// starts on the row below the cursor's row.
TEST(AnswerEditor, EnterOnTheFirstRowOfAWrappedAnswerTakesItWhole) {
  PtySession session;
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  std::string answer = "5" + std::string(40, ' ') + "x";  // converts only when taken whole (then it fails)
  session.Send(answer);
  ASSERT_TRUE(session.WaitUntil([&] {
    return session.RowText(kCountRow + 1) == "    x" && session.Cursor() == CursorPosition{kCountRow + 1, 6};
  })) << session.Dump();
  session.Send(kHome);
  ASSERT_TRUE(ShowsAnswer(session, answer.substr(0, 80 - kCountAnswerColumn + 1), 0));
  session.Send(kEnter);
  ASSERT_TRUE(session.WaitForRow(kCountRow + 3, Asked(kCountPrompt))) << session.Dump();
  EXPECT_EQ(session.RowText(kCountRow + 1), "    x") << session.Dump();
  EXPECT_EQ(session.RowText(kCountRow + 2), "Redo from start") << session.Dump();
}

// The cursor shape tells the mode: in the start-up display underline (overwrite) and block (insert), in the
// program's colour display block (overwrite) and underline (insert).
TEST(AnswerEditor, CursorShapeShowsTheMode) {
  constexpr int kBlock = 1;
  constexpr int kUnderline = 2;
  PtySession session;
  ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
  ASSERT_TRUE(session.WaitForInputWait()) << session.Dump();
  EXPECT_EQ(session.CursorShape(), kUnderline) << "start question, overwrite";
  session.Send(kIns);
  EXPECT_TRUE(session.WaitUntil([&] { return session.CursorShape() == kBlock; })) << "start question, insert";
  session.Send("N\r");
  ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt))) << session.Dump();
  ASSERT_TRUE(session.WaitForInputWait()) << session.Dump();
  EXPECT_EQ(session.CursorShape(), kBlock) << "count question, overwrite";
  session.Send(kIns);
  EXPECT_TRUE(session.WaitUntil([&] { return session.CursorShape() == kUnderline; })) << "count question, insert";
  session.Send(Keys({"ab", kLeft}));
  EXPECT_TRUE(session.WaitUntil([&] { return session.CursorShape() == kBlock; })) << "Left ends insert mode";
}

}  // namespace
}  // namespace e2e
