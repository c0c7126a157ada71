// Tests of the screen model: the text phase and mode 9, colours, wrapping and line ends, scrolling of the
// text viewport, clearing and the control codes.
#include "console/screen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "screen_fixture.h"

namespace {

using screen_testing::RaisedNumber;
using screen_testing::ScreenTest;

// Drives the screen model through its calls and compares cursor, viewport, cells and palette with
// expected values. Tests start in the text phase on the fixture's screen or on a Screen built from
// their own DisplayGeometry, and those about mode 9 enter it first, because the switch empties the
// cells and resets the cursor. Many then label the rows, set a band and place the cursor, in that
// order, since setting the band itself moves the cursor to the band's top row. Refused calls are
// checked by the error number raised and then by the state that has to survive.
TEST_F(ScreenTest, TextPhaseUsesTheConsoleAsFound) {
  Screen wide(DisplayGeometry{30, 100, true});
  EXPECT_EQ(wide.mode(), DisplayMode::kTextPhase);
  EXPECT_EQ(wide.rows(), 30);
  EXPECT_EQ(wide.columns(), 100);
  EXPECT_EQ(wide.viewport().top, 1);
  EXPECT_EQ(wide.viewport().bottom, 29);
  EXPECT_EQ(wide.cursor(), (ScreenCursor{1, 1}));
  EXPECT_EQ(wide.text_colour(), 7);
  EXPECT_EQ(wide.blank_attribute(), 7);
  // The last row is outside the band 1..29 but still has cells. An empty cell holds glyph 0, not a
  // space.
  EXPECT_EQ(wide.CellAt(30, 100), (Cell{0, 7}));

  // The text phase wraps at its own width.
  for (int i = 0; i < 100; ++i) wide.PutScreenChar('x');
  // The hundredth glyph fills column 100 and leaves the cursor one past it, still on row 1.
  // Column() reports 100 for this position, so the two values differ on purpose.
  EXPECT_EQ(wide.cursor(), (ScreenCursor{1, 101}));
  EXPECT_EQ(wide.Column(), 100);
}

TEST_F(ScreenTest, ModeNineStartsEmptyWithTheDefaultPalette) {
  // Without text on the screen beforehand, the cell check below could not tell a switch that
  // empties from one that leaves the cells alone.
  screen_.PutScreenText("old text");
  screen_.SetDisplayMode(9);
  EXPECT_EQ(screen_.mode(), DisplayMode::kMode9);
  EXPECT_EQ(screen_.rows(), 25);
  EXPECT_EQ(screen_.columns(), 80);
  EXPECT_EQ(screen_.viewport().top, 1);
  EXPECT_EQ(screen_.viewport().bottom, 24);
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{1, 1}));
  EXPECT_EQ(screen_.text_colour(), 15);
  EXPECT_EQ(screen_.blank_attribute(), 0);
  // The EGA default palette: indices 0-5 and 7 as they are, 6 (brown) as colour 20, 8-15 as 56-63.
  const std::array<uint8_t, 16> kEgaPowerOnPalette = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  EXPECT_EQ(screen_.palette(), kEgaPowerOnPalette);
  for (int row = 1; row <= 25; ++row) {
    // ASSERT ends the test at the first wrong cell; EXPECT could report up to 25 * 80 = 2000
    // failures.
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(screen_.CellAt(row, column), (Cell{0, 0}));
  }
}

TEST_F(ScreenTest, ModeNineAgainChangesNothing) {
  EnterMode9();
  // The band, and with it the cursor, is moved away from the values a fresh switch gives. A second
  // switch that started over would show up as band 1..24, cursor (1, 1), colour 15 and palette
  // entry 0 back at 0.
  screen_.SetTextViewport(6, 20);
  screen_.PutScreenText("keep me");
  const ScreenCursor cursor = screen_.cursor();
  screen_.SetDisplayMode(9);
  EXPECT_EQ(RowText(6), "keep me");
  EXPECT_EQ(screen_.cursor(), cursor);
  EXPECT_EQ(screen_.viewport().top, 6);
  EXPECT_EQ(screen_.text_colour(), 1);
  EXPECT_EQ(screen_.palette()[0], 7);
}

TEST_F(ScreenTest, ModeNineRefusedLeavesTheTextPhase) {
  // 24 by 80 would be large enough, so it is the false flag alone that makes mode 9 refused.
  Screen dumb(DisplayGeometry{24, 80, false});
  dumb.PutScreenText("here");
  EXPECT_EQ(RaisedNumber([&] { dumb.SetDisplayMode(9); }), kIllegalFunctionCall);
  EXPECT_EQ(dumb.mode(), DisplayMode::kTextPhase);
  EXPECT_EQ(dumb.cursor(), (ScreenCursor{1, 5}));
  EXPECT_EQ(dumb.rows(), 24);
  // Only mode 9 is known.
  EXPECT_EQ(RaisedNumber([&] { screen_.SetDisplayMode(0); }), kIllegalFunctionCall);
  EXPECT_EQ(screen_.mode(), DisplayMode::kTextPhase);
}

// Mode 9 needs at least 80 by 24 cells; what stands in the way names the display as the system calls it.
TEST(DisplayGeometry, ModeNineNeedsEightyByTwentyFour) {
  struct Case {
    const char* name;
    // Rows come first here, but the cause text gives columns first: {24, 79} reads as 79x24.
    DisplaySize found;
    bool capable;
    const char* cause;
  };
  const Case kCases[] = {
      {"80 by 25", {25, 80, "the terminal"}, true, ""},
      {"80 by 24 is enough", {24, 80, "the terminal"}, true, ""},
      {"large", {60, 200, "the terminal"}, true, ""},
      {"no display: 80 by 25", {}, true, ""},
      {"79 columns", {24, 79, "the terminal"}, false, "the terminal is 79x24; NUMORA needs at least 80x24"},
      {"23 rows", {23, 80, "the terminal"}, false, "the terminal is 80x23; NUMORA needs at least 80x24"},
      {"a small console window", {20, 60, "the console window"}, false,
       "the console window is 60x20; NUMORA needs at least 80x24"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DisplayGeometry geometry = GeometryFor(c.found);
    // The size found is passed on unchanged even when it is too small; only the flag and the cause
    // tell of it. The {} case rests on the default values of DisplaySize, which have to be enough
    // for mode 9.
    EXPECT_EQ(geometry.rows, c.found.rows);
    EXPECT_EQ(geometry.columns, c.found.columns);
    EXPECT_EQ(geometry.mode9_capable, c.capable);
    EXPECT_EQ(geometry.incapable_cause, c.cause);
  }
}

TEST_F(ScreenTest, BlueOnLightGrey) {
  EnterMode9();
  EXPECT_EQ(screen_.palette()[0], 7);  // every empty cell and every background is light grey
  screen_.PutScreenChar('A');
  // The cell stores the text colour 1 and nothing of the background, which is held in palette
  // entry 0.
  EXPECT_EQ(screen_.CellAt(1, 1), (Cell{'A', 1}));
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{1, 2}));
}

TEST_F(ScreenTest, InvalidColoursAreRefusedAndChangeNothing) {
  struct Case {
    const char* name;
    int foreground;
    int background;
  };
  const Case kCases[] = {
      {"foreground above 15", 16, 7},
      {"negative foreground", -1, 7},
      {"background above 63", 1, 64},
      {"negative background", 1, -1},
  };
  EnterMode9();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RaisedNumber([&] { screen_.SetColours(c.foreground, c.background); }), kIllegalFunctionCall);
    // Colour 1 and palette entry 7 are what EnterMode9 leaves.
    EXPECT_EQ(screen_.text_colour(), 1);
    EXPECT_EQ(screen_.palette()[0], 7);
  }
  // The upper limits themselves are accepted: 15 for the foreground and 63 for the background.
  EXPECT_EQ(RaisedNumber([&] { screen_.SetColours(15, 63); }), std::nullopt);
}

TEST_F(ScreenTest, ColoursInTheTextPhaseAreRefused) {
  // Both values are in range, so the refusal comes from the mode alone.
  EXPECT_EQ(RaisedNumber([&] { screen_.SetColours(1, 7); }), kIllegalFunctionCall);
  EXPECT_EQ(screen_.text_colour(), 7);
}

TEST_F(ScreenTest, EightyGlyphsLeaveAPendingWrap) {
  EnterMode9();
  screen_.PutScreenText(std::string(80, 'a'));
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{1, 81}));
  EXPECT_EQ(screen_.Column(), 80);

  // A line end goes to the next row once.
  screen_.PutScreenChar(13);
  // Row 3 here would mean that the pending wrap and the line end had each moved the cursor.
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{2, 1}));

  // A further glyph instead wraps first and lands in column 1.
  screen_.PutScreenText(std::string(80, 'b'));
  screen_.PutScreenChar('c');
  EXPECT_EQ(RowText(3), "c");
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{3, 2}));
}

TEST_F(ScreenTest, LineEndOnTheBottomRowScrollsOnlyTheBand) {
  EnterMode9();
  LabelEveryRow();
  screen_.SetTextViewport(6, 20);
  screen_.PlaceCursor(20, 10);
  screen_.PutScreenChar(13);
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{20, 1}));
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(RowText(row), "row " + std::to_string(row));
  // Each row of the band takes the text of the one below: row 6 shows "row 7" and row 19 shows
  // "row 20", while the old "row 6" is lost.
  for (int row = 6; row <= 19; ++row) EXPECT_EQ(RowText(row), "row " + std::to_string(row + 1));
  EXPECT_EQ(RowText(20), "");
  // The freed row gets the blank attribute 0, not the current text colour 1.
  EXPECT_EQ(screen_.CellAt(20, 1), (Cell{0, 0}));
  for (int row = 21; row <= 25; ++row) EXPECT_EQ(RowText(row), "row " + std::to_string(row));
}

// The cursor can stand on row 25, below the band 21..24. A line end there acts as on the band's
// bottom row: the band scrolls by one, so row 21 shows "row 22", and the cursor lands in column 1
// of row 24 instead of going further down.
TEST_F(ScreenTest, LineEndFromTheLastRowScrollsTheBand) {
  EnterMode9();
  LabelEveryRow();
  screen_.SetTextViewport(21, 24);
  screen_.PlaceCursor(25, 3);
  screen_.ScreenLineEnd();
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{24, 1}));
  EXPECT_EQ(RowText(21), "row 22");
  EXPECT_EQ(RowText(24), "");
  EXPECT_EQ(RowText(25), "row 25");
}

// With top and bottom both 3 there is no row to move up, so the scroll comes down to emptying row
// 3. Row 4 must not be pulled into it.
TEST_F(ScreenTest, SingleRowBandIsEmptiedByALineEnd) {
  EnterMode9();
  LabelEveryRow();
  screen_.SetTextViewport(3, 3);
  screen_.PutScreenChar(10);
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{3, 1}));
  EXPECT_EQ(RowText(2), "row 2");
  EXPECT_EQ(RowText(3), "");
  EXPECT_EQ(RowText(4), "row 4");
}

TEST_F(ScreenTest, TextViewportMovesTheCursorAndClearsNothing) {
  EnterMode9();
  LabelEveryRow();
  screen_.SetTextViewport(21, 24);
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{21, 1}));
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(row), "row " + std::to_string(row));
}

TEST_F(ScreenTest, InvalidTextViewportIsRefusedAndKeepsTheBand) {
  struct Case {
    const char* name;
    int top;
    int bottom;
  };
  const Case kCases[] = {
      {"top below 1", 0, 5}, {"top above bottom", 6, 5}, {"bottom below the screen", 1, 26}};
  EnterMode9();
  screen_.SetTextViewport(6, 20);
  screen_.PutScreenText("ab");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RaisedNumber([&] { screen_.SetTextViewport(c.top, c.bottom); }), kIllegalFunctionCall);
    EXPECT_EQ(screen_.viewport().top, 6);
    EXPECT_EQ(screen_.viewport().bottom, 20);
    // The refusal has to come before the cursor moves: "ab" left it in column 3, while an accepted
    // band would put it in column 1 of its top row.
    EXPECT_EQ(screen_.cursor(), (ScreenCursor{6, 3}));
  }
  // A band may be a single row, and may include row 25, which the default band 1..24 leaves out.
  EXPECT_EQ(RaisedNumber([&] { screen_.SetTextViewport(25, 25); }), std::nullopt);
}

TEST_F(ScreenTest, ClearWithArgumentTwoEmptiesOnlyTheBand) {
  EnterMode9();
  LabelEveryRow();
  screen_.SetTextViewport(7, 20);
  // SetTextViewport has already put the cursor at (7, 1), so it is moved away to make the clear's
  // own move visible.
  screen_.PlaceCursor(12, 30);
  screen_.ClearScreen(2);
  EXPECT_EQ(RowText(6), "row 6");
  for (int row = 7; row <= 20; ++row) EXPECT_EQ(RowText(row), "");
  EXPECT_EQ(RowText(21), "row 21");
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{7, 1}));
}

TEST_F(ScreenTest, ClearWithoutArgumentInModeNineEmptiesEveryRow) {
  EnterMode9();
  LabelEveryRow();
  screen_.SetTextViewport(1, 5);
  screen_.ClearScreen();
  // Rows 6 to 25 are outside the band, which shows that this clear does not stop at the band as
  // argument 2 does.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(row), "");
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{1, 1}));

  // With the band lower down the cursor goes to its top row, and the band stays.
  LabelEveryRow();
  screen_.SetTextViewport(21, 24);
  screen_.ClearScreen();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(row), "");
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{21, 1}));
  EXPECT_EQ(screen_.viewport().top, 21);
}

TEST_F(ScreenTest, ClearWithoutArgumentInTheTextPhaseEmptiesTheBandAndTheLastRow) {
  LabelEveryRow();
  screen_.SetTextViewport(1, 5);
  screen_.ClearScreen();
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(RowText(row), "");
  // The rows between the band and the last row stay, although the same call in mode 9 empties
  // them.
  for (int row = 6; row <= 24; ++row) EXPECT_EQ(RowText(row), "row " + std::to_string(row));
  EXPECT_EQ(RowText(25), "");
  // Emptied cells take the blank attribute of the current mode, 7 here and 0 in mode 9.
  EXPECT_EQ(screen_.CellAt(25, 1), (Cell{0, 7}));
}

TEST_F(ScreenTest, ClearArguments) {
  EnterMode9();
  screen_.SetTextViewport(6, 20);
  for (int argument : {0, 1}) {
    SCOPED_TRACE(argument);
    LabelEveryRow();
    screen_.ClearScreen(argument);  // as without argument
    // Rows 1 and 25 are both outside the band 6..20, so two rows are enough to tell a whole clear
    // from a band clear.
    EXPECT_EQ(RowText(1), "");
    EXPECT_EQ(RowText(25), "");
  }
  LabelEveryRow();
  // One labelling serves both arguments, because a refused clear leaves the rows as they are.
  for (int argument : {3, -1}) {
    SCOPED_TRACE(argument);
    EXPECT_EQ(RaisedNumber([&] { screen_.ClearScreen(argument); }), kIllegalFunctionCall);
    EXPECT_EQ(RowText(6), "row 6");
  }
}

// The control codes, each from a cursor position inside the band 6..20 of a mode 9 screen.
TEST_F(ScreenTest, ControlCodes) {
  struct Case {
    const char* name;
    uint8_t code;
    ScreenCursor from;
    ScreenCursor to;
  };
  // Tab stops are columns 1, 9, 17 and so on up to 73, and then 81, the pending wrap. From column
  // 81 of row 8 a tab first wraps to (9, 1) and then moves on to (9, 9). Right and left cross row
  // ends inside the band, but no cursor move scrolls or leaves it.
  const Case kCases[] = {
      {"bell stays", 7, {8, 5}, {8, 5}},
      {"tab from column 1", 9, {8, 1}, {8, 9}},
      {"tab from column 8 puts one blank", 9, {8, 8}, {8, 9}},
      {"tab from a stop goes to the next", 9, {8, 9}, {8, 17}},
      {"tab from column 80 ends in the pending wrap", 9, {8, 80}, {8, 81}},
      {"tab on a pending wrap wraps first", 9, {8, 81}, {9, 9}},
      {"line feed is a line end", 10, {8, 5}, {9, 1}},
      {"home to the band's top", 11, {12, 40}, {6, 1}},
      {"carriage return is a line end", 13, {8, 5}, {9, 1}},
      {"right", 28, {8, 5}, {8, 6}},
      {"right from column 80 to the next row", 28, {8, 80}, {9, 1}},
      {"right from column 80 of the bottom row stays", 28, {20, 80}, {20, 80}},
      {"right outside the band at column 80 stays", 28, {22, 80}, {22, 80}},
      {"left", 29, {8, 5}, {8, 4}},
      {"left from column 1 to the row above", 29, {8, 1}, {7, 80}},
      {"left from column 1 of the top row stays", 29, {6, 1}, {6, 1}},
      {"up", 30, {8, 5}, {7, 5}},
      {"up from the top row stays", 30, {6, 5}, {6, 5}},
      {"up outside the band stays", 30, {3, 5}, {3, 5}},
      {"down", 31, {8, 5}, {9, 5}},
      {"down from the bottom row stays", 31, {20, 5}, {20, 5}},
      {"down outside the band stays", 31, {22, 5}, {22, 5}},
  };
  EnterMode9();
  screen_.SetTextViewport(6, 20);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case sets its own start, so none depends on where the one before ended. PlaceCursor
    // takes column 81 and rows outside the band, which some cases need.
    screen_.PlaceCursor(c.from.row, c.from.column);
    output_->PutScreenChar(c.code);
    EXPECT_EQ(screen_.cursor(), c.to);
  }
  // The count covers the whole table, in which only code 7 rings.
  EXPECT_EQ(display_.bells, 1);
  EXPECT_TRUE(out_.written.empty());
}

TEST_F(ScreenTest, BellOnTheConsoleIsTheDisplaysBell) {
  output_->Bell();
  output_->Refresh();
  // The Refresh after the bell must not ring it again, and the bell must not appear as a byte in
  // the written output.
  EXPECT_EQ(display_.bells, 1);
  EXPECT_TRUE(out_.written.empty());
}

TEST_F(ScreenTest, FormFeedEmptiesTheBandAndOtherCodesAreGlyphs) {
  EnterMode9();
  LabelEveryRow();
  screen_.SetTextViewport(6, 20);
  screen_.PlaceCursor(10, 10);
  screen_.PutScreenChar(12);
  EXPECT_EQ(RowText(5), "row 5");
  EXPECT_EQ(RowText(6), "");
  EXPECT_EQ(RowText(20), "");
  EXPECT_EQ(RowText(21), "row 21");
  // The form feed leaves the same result as ClearScreen(2): rows outside the band stay and the
  // cursor goes to the band's top.
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{6, 1}));

  // Backspace, escape and the other codes outside the table are written like letters.
  for (uint8_t code : {8, 0, 1, 27, 127, 255}) screen_.PutScreenChar(code);
  EXPECT_EQ(screen_.CellAt(6, 1).glyph, 8);
  EXPECT_EQ(screen_.CellAt(6, 3).glyph, 1);
  EXPECT_EQ(screen_.CellAt(6, 6).glyph, 255);
  // The six codes fill columns 1 to 6 from the position the form feed left. Code 0 takes a cell
  // too, which only the cursor shows, since its glyph equals that of an empty cell.
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{6, 7}));
}

}  // namespace
