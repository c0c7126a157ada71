// How the display draws on different terminals: the colour depth chosen from the environment, and the
// screen drawn again from the program's model after the terminal's size changes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/pty_dialogue.h"
#include "support/pty_session.h"

namespace e2e {
namespace {

// The mode 9 colours, blue text (colour 1) on light grey (colour 7), at each colour depth.
TEST(TerminalDisplay, ColoursFollowTheTerminalsDepth) {
  // The two negative values pick which check runs: -1 compares RGB values, -2 the default-colour
  // flags, and a value from 0 up is the expected palette index.
  struct Case {
    const char* name;
    const char* term;
    std::optional<std::string> colorterm;
    std::vector<std::string> extra_environment;
    int foreground_index;  // -1: given as RGB (checked against kBlue), -2: the terminal's default
    int background_index;
  };
  // In the 256-colour palette the grey ramp starts at 232 with level 8 and rises by 10, so 248 is
  // 8 + 16 * 10 = 168; 19 is 16 + 3, the fourth blue level of the cube. With 16 colours the
  // program's blue 1 becomes 4, because ANSI numbering swaps the red and blue bits, while 7 has
  // all three bits set and stays 7.
  const Case kCases[] = {
      {"24-bit colour", "xterm-256color", "truecolor", {}, -1, -1},
      {"24-bit colour named 24bit", "xterm", "24bit", {}, -1, -1},
      {"256 colours: cube blue and the grey ramp's 168", "xterm-256color", std::nullopt, {}, 19, 248},
      {"16 colours: blue and white", "xterm", std::nullopt, {}, 4, 7},
      {"NO_COLOR: no colour at all", "xterm-256color", "truecolor", {"NO_COLOR=1"}, -2, -2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    options.term = c.term;
    options.colorterm = c.colorterm;
    options.extra_environment = c.extra_environment;
    PtySession session(options);
    ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
    // The colours below are read once, not waited for, so the output has to be quiet first.
    session.Settle();
    // One cell lies in the name line, the other in the count prompt, so banner text and question
    // text are both checked.
    for (CursorPosition cell : {CursorPosition{1, 2}, CursorPosition{8, 3}}) {
      CellColours colours = session.Colours(cell.row, cell.column);
      if (c.foreground_index == -1) {
        EXPECT_EQ(colours.foreground, kBlue) << "text at " << cell.row << "," << cell.column;
        EXPECT_EQ(colours.background, kLightGrey) << "text at " << cell.row << "," << cell.column;
      } else if (c.foreground_index == -2) {
        EXPECT_TRUE(colours.default_foreground && colours.default_background)
            << "text at " << cell.row << "," << cell.column;
      } else {
        // Colours gives -1 for a colour not set by index, so a program that sends RGB here fails
        // the check.
        EXPECT_EQ(colours.foreground_index, c.foreground_index) << "text at " << cell.row << "," << cell.column;
        EXPECT_EQ(colours.background_index, c.background_index) << "text at " << cell.row << "," << cell.column;
      }
    }
    // The bottom right corner holds no text, so only its background counts; it shows that the fill
    // reaches the last cell.
    CellColours empty = session.Colours(25, 80);
    if (c.background_index == -1) {
      EXPECT_EQ(empty.background, kLightGrey) << "empty cell";
    } else if (c.background_index == -2) {
      EXPECT_TRUE(empty.default_background) << "empty cell";
    } else {
      EXPECT_EQ(empty.background_index, c.background_index) << "empty cell";
    }
  }
}

// A smaller terminal shows what fits; back at 80 by 25 the whole grid is drawn again, answer included.
TEST(TerminalDisplay, ResizedTerminalIsDrawnAgainFromTheScreen) {
  PtySession session;
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  session.Send("12");
  // The echo shows that the program has taken both characters before the size changes under it.
  ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt, "12"))) << session.Dump();

  session.Resize(20, 60);
  // The rows checked next may look the same before and after the redraw, so there is no new text
  // to wait for, only silence.
  session.Settle();
  ASSERT_FALSE(session.Exited()) << session.Dump();
  EXPECT_EQ(session.RowText(1), kNameLine) << session.Dump();
  EXPECT_EQ(session.RowText(kCountRow), Asked(kCountPrompt, "12")) << session.Dump();

  session.Resize(25, 80);
  // Cell 25,80 lies outside the 20 by 60 terminal, so the condition covers the area that the
  // enlargement brought back.
  ASSERT_TRUE(session.WaitUntil([&] {
    return session.RowText(6) == Trimmed(kDescriptionLine1) && session.Colours(25, 80).background == kLightGrey;
  })) << session.Dump();
  EXPECT_EQ(session.RowText(1), kNameLine) << session.Dump();
  EXPECT_EQ(session.RowText(7), Trimmed(kDescriptionLine2)) << session.Dump();
  EXPECT_EQ(session.RowText(kCountRow), Asked(kCountPrompt, "12")) << session.Dump();
  // Column 70 was cut off by the width of 60 and row 21 by the height of 20, so these two cells
  // check the restored area in each direction.
  EXPECT_EQ(session.Colours(6, 70).foreground, kBlue) << session.Dump();
  EXPECT_EQ(session.Colours(21, 70).background, kLightGrey) << session.Dump();
  EXPECT_TRUE(session.WaitUntil([&] { return session.Cursor() == CursorPosition{kCountRow, kCountAnswerColumn + 2}; }))
      << session.Dump();

  // The answer becomes "123" only if the editor kept "12" and its insert position through both
  // changes of size.
  session.Send("3\r");
  ASSERT_TRUE(session.WaitForRow(kCountRow + 1, Asked(kPrinterPrompt))) << session.Dump();
  EXPECT_EQ(session.RowText(kCountRow), Asked(kCountPrompt, "123")) << session.Dump();
}

}  // namespace
}  // namespace e2e
