// The screen model: the cells, the ScreenCursor with its pending wrap, the TextViewport, the display mode,
// the colours and palette. It knows no escape codes and no standard output: screen output reaches it
// through console/screen_output.h, and the display (platform/renderer) shows it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "errors/run_time_error.h"

enum class DisplayMode : uint8_t { kTextPhase, kMode9 };

// One character cell. glyph 0 is an empty cell (shown as a blank). colour is, in the text phase, the
// attribute (7 = light grey on black, the terminal's own colours); in mode 9 the colour index 0..15 of
// the glyph, the rest of the cell showing colour index 0.
struct Cell {
  uint8_t glyph = 0;
  uint8_t colour = 7;
  bool operator==(const Cell&) const = default;
};

// Row 1..rows, column 1..columns+1; column columns+1 means the row is full and a wrap is pending.
struct ScreenCursor {
  int row = 1;
  int column = 1;
  bool operator==(const ScreenCursor&) const = default;
};

struct TextViewport {
  int top = 1;
  int bottom = 24;
};

// What the display found at start-up and what it can do.
struct DisplayGeometry {
  int rows = 25;
  int columns = 80;
  bool mode9_capable = true;  // at least 80 by 24 and not a dumb terminal
  std::string incapable_cause = {};  // when not capable: what on this machine stands in the way, in plain words
};

constexpr int kGridRows = 25;
constexpr int kGridColumns = 80;

// The EGA default palette of mode 9: colour index 0..15 to colour 0..63.
constexpr std::array<uint8_t, 16> kDefaultPalette = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

class Screen {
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

  // What the display shows.
  DisplayMode mode() const { return mode_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  const Cell& CellAt(int row, int column) const { return cells_[(row - 1) * columns_ + (column - 1)]; }
  ScreenCursor cursor() const { return cursor_; }
  TextViewport viewport() const { return viewport_; }
  uint8_t text_colour() const { return text_colour_; }
  uint8_t blank_attribute() const { return blank_attribute_; }
  const std::array<uint8_t, 16>& palette() const { return palette_; }
  bool cursor_mark_shown() const { return cursor_mark_shown_; }
  bool cursor_mark_insert() const { return cursor_mark_insert_; }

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
  DisplayMode mode_ = DisplayMode::kTextPhase;
  int rows_;
  int columns_;
  std::vector<Cell> cells_;
  ScreenCursor cursor_;
  TextViewport viewport_;
  uint8_t text_colour_ = 7;
  uint8_t blank_attribute_ = 7;
  std::array<uint8_t, 16> palette_ = kDefaultPalette;
  bool cursor_mark_shown_ = false;
  bool cursor_mark_insert_ = false;
};
