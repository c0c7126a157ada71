// Tests of the screen model's other ways in and out: the editor's echo and cells, the console's report
// path, the refresh, and screen output on redirected standard output.
#include "errors/run_time_error.h"
#include "console/screen.h"
#include "console/screen_output.h"

#include <gtest/gtest.h>

#include <string>

#include "screen_fixture.h"

namespace {

using screen_testing::RaisedNumber;
using screen_testing::RaisedPlace;
using screen_testing::RedirectedScreenTest;
using screen_testing::ScreenTest;

TEST_F(ScreenTest, EchoShowsEveryCodeAsAGlyphAndWraps) {
  EnterMode9();
  screen_.SetTextViewport(6, 20);
  screen_.PlaceCursor(20, 79);
  for (uint8_t code : {13, 10, 7}) screen_.EchoGlyph(code);
  EXPECT_EQ(screen_.CellAt(19, 79).glyph, 13);  // the band scrolled once, on the wrap
  EXPECT_EQ(screen_.CellAt(19, 80).glyph, 10);
  EXPECT_EQ(screen_.CellAt(20, 1), (Cell{7, 1}));
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{20, 2}));
  EXPECT_EQ(display_.bells, 0);
}

TEST_F(ScreenTest, EditorCellOperationsKeepTheCursor) {
  EnterMode9();
  screen_.PlaceCursor(20, 80);
  screen_.PutGlyphAt(25, 1, '1');
  screen_.BlankCellAt(25, 2);
  screen_.PutGlyphAt(26, 1, 'x');  // outside the screen: passed over
  EXPECT_EQ(screen_.CellAt(25, 1), (Cell{'1', 1}));
  EXPECT_EQ(screen_.CellAt(25, 2), (Cell{0, 0}));
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{20, 80}));

  screen_.ShowCursorMark(true);
  EXPECT_TRUE(screen_.cursor_mark_shown());
  EXPECT_TRUE(screen_.cursor_mark_insert());
  screen_.HideCursorMark();
  EXPECT_FALSE(screen_.cursor_mark_shown());
}

TEST_F(ScreenTest, ConsoleWriteScrollsTheWholeScreen) {
  EnterMode9();
  LabelEveryRow();
  screen_.SetTextViewport(6, 20);
  screen_.PlaceCursor(25, 7);
  screen_.ConsoleWrite("\r\nDevice timeout\r\n");
  EXPECT_EQ(RowText(1), "row 3");  // every row moved up twice, the band's limits do not matter
  EXPECT_EQ(RowText(23), "row 25");
  EXPECT_EQ(RowText(24), "Device timeout");
  EXPECT_EQ(RowText(25), "");
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{25, 1}));
  EXPECT_TRUE(out_.written.empty());
}

TEST_F(ScreenTest, ConsoleWriteWrapsALongReport) {
  EnterMode9();
  screen_.PlaceCursor(3, 79);
  screen_.ConsoleWrite("abc\a");
  EXPECT_EQ(RowText(3).substr(78), "ab");
  EXPECT_EQ(screen_.CellAt(4, 1).glyph, 'c');
  EXPECT_EQ(screen_.CellAt(4, 2).glyph, 7);
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{4, 3}));
}

TEST_F(ScreenTest, RefreshShowsTheModelAndFlushes) {
  output_->PutScreenText("A");
  output_->Refresh();
  EXPECT_EQ(display_.shows, 1);
  EXPECT_EQ(out_.flushes, 1);
  EXPECT_TRUE(out_.written.empty());
}

TEST_F(ScreenTest, AFailingStatementReportsItsOwnCallSite) {
  EnterMode9();
  const auto elsewhere = SourceLocation::current();
  const auto here = SourceLocation::current();
  screen_.ClearScreen(2, elsewhere);
  EXPECT_EQ(RaisedPlace([&] { screen_.SetTextViewport(0, 0, here); }), CallSiteOf(here));
  screen_.ClearScreen(2, here);
  EXPECT_EQ(CallScope::Current(), CallSiteOf(here));
}

TEST_F(RedirectedScreenTest, ScreenOutputGoesToStandardOutputAsBytes) {
  output_->PutScreenText(std::string("A\rB\nC") + '\0' + "\a\x0c\x1c\b!");
  EXPECT_TRUE(out_.written.empty());  // held until the next refresh
  output_->Refresh();
  EXPECT_EQ(out_.written, "A\r\nB\r\nC\a\x0c\x1c\b!");
  EXPECT_EQ(display_.bells, 0);
  EXPECT_EQ(RowText(1), "");  // the display is not touched
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{1, 1}));
}

// The column is the count of bytes since the last line end; a tab moves it to the next multiple of 8
// (0-based), i.e. to column 9, 17, ... counted from 1, as the tab of the display does.
TEST_F(RedirectedScreenTest, ColumnCountsBytesSinceTheLineEnd) {
  struct Case {
    const char* name;
    std::string bytes;
    int column;
  };
  const Case kCases[] = {
      {"nothing", "", 0},
      {"three bytes", "abc", 3},
      {"a line end resets", "abc\r", 0},
      {"a line feed resets", "abc\nde", 2},
      {"a dropped 0 does not count", std::string("ab\0", 3), 2},
      {"a bell counts as a byte", "a\a", 2},
      {"tab from 0", "\t", 8},
      {"tab from 7", "1234567\t", 8},
      {"tab from 8", "12345678\t", 16},
      {"past the width", std::string(100, 'x'), 100},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    output_->PutScreenChar(13);
    output_->PutScreenText(c.bytes);
    EXPECT_EQ(output_->Column(), c.column);
  }
}

TEST_F(RedirectedScreenTest, ViewportIsLeftAloneAndTheDisplayStillChanges) {
  output_->SetTextViewport(6, 20);
  EXPECT_EQ(RaisedNumber([&] { output_->SetTextViewport(0, 99); }), std::nullopt);
  EXPECT_EQ(screen_.viewport().top, 1);
  EXPECT_EQ(screen_.viewport().bottom, 24);
  screen_.SetDisplayMode(9);
  screen_.SetColours(1, 7);
  EXPECT_EQ(screen_.mode(), DisplayMode::kMode9);
  EXPECT_EQ(screen_.palette()[0], 7);
  screen_.EchoGlyph('y');
  screen_.ClearScreen();
  EXPECT_EQ(screen_.CellAt(1, 1), (Cell{0, 0}));
  output_->Refresh();
  EXPECT_TRUE(out_.written.empty());  // none of this reaches standard output
}

TEST_F(RedirectedScreenTest, BellAndReportKeepTheByteOrder) {
  output_->PutScreenText("? ");
  output_->Bell();
  output_->PutScreenText("x");
  output_->ConsoleWrite("\r\nDisk full\r\n");
  EXPECT_EQ(out_.written, "? \ax\r\nDisk full\r\n");
  EXPECT_EQ(display_.bells, 0);
}

TEST_F(RedirectedScreenTest, ManyBytesAreWrittenInFewPieces) {
  for (int line = 0; line < 2000; ++line) output_->PutScreenText(" Lotto Quick pick :  3  15  22  30  41  52 \r");
  output_->Refresh();
  EXPECT_EQ(out_.written.size(), 2000u * 45u);
  EXPECT_LT(out_.writes, 100);
}

}  // namespace
