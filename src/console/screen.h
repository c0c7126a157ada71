// The screen model: the cells, the ScreenCursor with its pending wrap, the TextViewport, the display mode,
// the colours and palette. It knows no escape codes and no standard output: screen output reaches it
// through console/screen_output.h, and a display shows it through the ScreenImage it is.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "errors/run_time_error.h"
#include "platform/screen_image.h"

struct TextViewport {
  int top = 1;
  int bottom = 24;
};

// The display's geometry at start-up: the text phase at the size found; mode 9 needs at least 80 by 24 cells
// (the 25th row may be missing: the program's screen leaves it blank).
DisplayGeometry GeometryFor(const DisplaySize& found);

class Screen : public ScreenImage {
 public:
  explicit Screen(DisplayGeometry startup);

  // Statements of the quick-pick logic (each notes its call site for the error report).
  void SetDisplayMode(int mode, SourceLocation where = SourceLocation::current());
  void SetColours(int foreground, int background, SourceLocation where = SourceLocation::current());
  void SetTextViewport(int top, int bottom, SourceLocation where = SourceLocation::current());
  void ClearScreen(SourceLocation where = SourceLocation::current());
  void ClearScreen(int argument, SourceLocation where = SourceLocation::current());

  // Writes one character code: a control code acts, any other code is a glyph. The bell (7) is no cell:
  // screen output sounds it, the model passes it over.
  void PutScreenChar(uint8_t code);
  // Writes each code of text as PutScreenChar does.
  void PutScreenText(std::string_view text);
  // The line end on the display: column 1 of the next row of the TextViewport, scrolling at its bottom
  // row. It acts on the display only; a line end of screen output is PutScreenChar(13).
  void ScreenLineEnd();
  // The ScreenCursor column less one (0..80).
  int Column() const { return cursor_.column - 1; }

  // The answer editor's operations, on the display only (never standard output).
  // Moves the ScreenCursor to a cell; nothing is written and nothing scrolls.
  void PlaceCursor(int row, int column);
  // Writes code as a glyph at the ScreenCursor with the wrap rule, control codes included (nothing acts).
  void EchoGlyph(uint8_t code);
  // Writes a glyph at a cell in the text colour, or empties it in the BlankAttribute; the cursor stays.
  void PutGlyphAt(int row, int column, uint8_t glyph);
  void BlankCellAt(int row, int column);
  // The editor's cursor mark: shown while it waits for a key, in the shape of the mode.
  void ShowCursorMark(bool insert_mode);
  void HideCursorMark();

  // Writes bytes as the operating system's console writes them (the error report): at the ScreenCursor,
  // 13 to column 1, 10 one row down scrolling the whole screen at its last row, every other byte a glyph.
  void ConsoleWrite(std::string_view bytes);

  // Besides what the display shows (ScreenImage): the TextViewport and the BlankAttribute.
  TextViewport viewport() const { return viewport_; }
  uint8_t blank_attribute() const { return blank_attribute_; }

 private:
  void PutGlyph(uint8_t glyph);
  void PutTab();
  void MoveByControl(uint8_t code);
  void ClearWhole();
  void ClearRows(int first, int last, uint8_t colour);
  void ScrollRows(int first, int last);
  void ScrollViewport();
  void ConsoleGlyph(uint8_t glyph);
  void ConsoleNextRow();
  Cell& CellRef(int row, int column) { return cells_[(row - 1) * columns_ + (column - 1)]; }
  bool InsideViewport(int row) const { return row >= viewport_.top && row <= viewport_.bottom; }

  DisplayGeometry startup_;
  TextViewport viewport_;
  uint8_t blank_attribute_ = 7;
};
