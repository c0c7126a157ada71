// Keys in the page: the answer editor's keys pressed on the browser's keyboard (xterm.js makes their bytes,
// the shared key decoder reads them), the cursor shapes, the key label row, the 255-character limit with
// the bell, and a paste of megabytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_support.h"

namespace web {
namespace {

// One step of typing: text typed as it is, or (starting with '@') a key pressed by its browser name.
void Type(BrowserSession& session, const std::vector<std::string>& steps) {
  for (const std::string& step : steps) {
    if (step.starts_with("@")) {
      session.Press(step.substr(1));
    } else {
      session.Send(step);
    }
  }
}

using PageKeys = PageTest;

TEST_F(PageKeys, KeysPressedOnTheKeyboardEditTheAnswer) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    std::string answer;
    int position;
    int bells;
  };
  const std::vector<Case> kCases = {
      {"Home and typing over", {"abcd", "@Home", "XY"}, "XYcd", 2, 0},
      {"Ins inserts at the cursor", {"abcd", "@Home", "@Insert", "XY"}, "XYabcd", 2, 0},
      {"Left and Right", {"abc", "@ArrowLeft", "@ArrowLeft", "@ArrowRight", "X"}, "abX", 3, 0},
      {"End", {"abc", "@Home", "@End", "d"}, "abcd", 4, 0},
      {"Ctrl-Left", {"one two", "@Control+ArrowLeft", "X"}, "one Xwo", 5, 0},
      {"Ctrl-Right", {"one, two", "@Home", "@Control+ArrowRight", "X"}, "one, Xwo", 6, 0},
      {"Ctrl-End deletes to the end", {"abcdef", "@Home", "@ArrowRight", "@ArrowRight", "@Control+End"}, "ab", 2, 0},
      {"Tab", {"ab", "@Tab", "c"}, "ab      c", 9, 0},
      {"Backspace", {"abc", "@Backspace"}, "ab", 2, 0},
      {"Del", {"abc", "@Home", "@Delete"}, "bc", 0, 0},
      {"Esc erases the answer", {"abc", "@Escape"}, "", 0, 0},
      {"Up rings the bell", {"ab", "@ArrowUp"}, "ab", 2, 1},
      {"Ctrl-A is entered as its glyph", {"ab", "@Control+a"}, "ab\u263A", 3, 0},
  };
  BrowserSession session;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(session.OpenPage()) << session.Failure();
    ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
    Type(session, c.steps);
    EXPECT_TRUE(ShowsAnswer(session, c.answer, c.position));
    session.Settle();
    EXPECT_EQ(session.BellCount(), c.bells) << session.Dump();
  }
}

TEST_F(PageKeys, CursorShapeShowsTheMode) {
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
  session.Settle();
  EXPECT_EQ(session.Last().cursor_shape, "underline") << "start question, overwrite";
  EXPECT_TRUE(session.Last().cursor_visible);
  session.Press("Insert");
  EXPECT_TRUE(session.WaitUntil([&] { return session.Last().cursor_shape == "block"; })) << "start question, insert";
  session.Send("N\r");
  ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt))) << session.Dump();
  session.Settle();
  EXPECT_EQ(session.Last().cursor_shape, "block") << "count question, overwrite";
  session.Press("Insert");
  EXPECT_TRUE(session.WaitUntil([&] { return session.Last().cursor_shape == "underline"; })) << "count question, insert";
}

TEST_F(PageKeys, CtrlTShowsAndHidesTheKeyLabelRow) {
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
  session.Send("ab");
  ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt, "ab"))) << session.Dump();
  session.Press("Control+t");  // in a headless page the key reaches the page, as in full screen
  std::string labels;
  for (int key = 1; key <= 9; ++key) labels += std::to_string(key) + std::string(7, ' ');
  labels += "10";
  ASSERT_TRUE(session.WaitForRow(25, labels)) << session.Dump();
  EXPECT_EQ(session.Colours(25, 1).foreground, kBlue);
  EXPECT_EQ(session.Colours(25, 1).background, kLightGrey);
  session.Press("Control+t");
  ASSERT_TRUE(session.WaitForRow(25, "")) << session.Dump();
  session.Send("c");
  EXPECT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt, "abc"))) << session.Dump();
}

// The keys a browser would take for itself in a page reach the program instead: F5 does not reload it.
TEST_F(PageKeys, FunctionKeysReachTheProgramNotTheBrowser) {
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
  session.Send("ab");
  for (const char* key : {"F1", "F3", "F5", "F10"}) session.Press(key);
  session.Send("c");
  EXPECT_TRUE(ShowsAnswer(session, "abc", 3));
  EXPECT_EQ(session.Last().runs, 1) << "the page was loaded again";
}

// Ctrl-Break (Ctrl with Pause) breaks as Ctrl-C does.
TEST_F(PageKeys, CtrlBreakBreaks) {
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
  session.Send("12");
  ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt, "12"))) << session.Dump();
  session.Press("Control+Pause");
  ASSERT_TRUE(session.WaitForRow(kCountRow + 1, kHitAnyKey)) << session.Dump();
  EXPECT_EQ(session.RowText(kCountRow), Asked(kCountPrompt, "12*Break*")) << session.Dump();
}

// A paste of five megabytes: the page keeps what its keyboard buffer holds, the answer stops at 255
// characters with the bell, and the page goes on.
TEST_F(PageKeys, PasteOfMegabytesFillsTheAnswerAndThePageGoesOn) {
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
  EXPECT_EQ(session.Evaluate("(() => { window.numoraPage.terminal.input('7'.repeat(5 << 20), true); return 1; })()"),
            "1");
  // The typed characters come in groups of 16; a group that would pass 255 is refused whole, with the bell.
  auto typed = [&] {
    size_t count = session.RowText(kCountRow).size() - (kCountAnswerColumn - 1);
    for (int row = kCountRow + 1; row <= 25; ++row) count += session.RowText(row).size();
    return count;
  };
  ASSERT_TRUE(session.WaitUntil([&] { return typed() >= 240; })) << session.Dump();
  session.Settle();
  EXPECT_LE(typed(), 255u) << session.Dump();
  EXPECT_GE(session.BellCount(), 1);
  EXPECT_EQ(session.RowText(kCountRow + 4), "") << session.Dump();
  session.Press("Escape");
  ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt))) << session.Dump();
  session.Send("0\r");
  EXPECT_TRUE(session.WaitForText(Asked(e2e::kPrinterPrompt))) << session.Dump();
}

}  // namespace
}  // namespace web
