// What a display shows of the screen model: the cells, the display mode, the colours and palette, the
// ScreenCursor and the editor's cursor mark. The screen model (console/screen.h) is one; every display
// (the VT renderer, a test's fake) reads it through this view and knows nothing more of the model.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

// What the display found at start-up and what it can do.
struct DisplayGeometry {
  int rows = 25;
  int columns = 80;
  bool mode9_capable = true;  // at least 80 by 24 and not a dumb terminal
  std::string incapable_cause = {};  // when not capable: what on this machine stands in the way, in plain words
};

constexpr int kGridRows = 25;
constexpr int kGridColumns = 80;

// The display as the system found it at start-up: its size in cells (80 by 25 where there is none) and what
// the system calls it in a cause ("the terminal", "the console window").
struct DisplaySize {
  int rows = kGridRows;
  int columns = kGridColumns;
  std::string name = "the display";
};

// The EGA default palette of mode 9: colour index 0..15 to colour 0..63.
constexpr std::array<uint8_t, 16> kDefaultPalette = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// The state a display shows; the screen model keeps it and changes it, a display only reads it.
class ScreenImage {
 public:
  DisplayMode mode() const { return mode_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  const Cell& CellAt(int row, int column) const { return cells_[(row - 1) * columns_ + (column - 1)]; }
  ScreenCursor cursor() const { return cursor_; }
  uint8_t text_colour() const { return text_colour_; }
  const std::array<uint8_t, 16>& palette() const { return palette_; }
  bool cursor_mark_shown() const { return cursor_mark_shown_; }
  bool cursor_mark_insert() const { return cursor_mark_insert_; }

 protected:
  ScreenImage(int rows, int columns)
      : rows_(rows), columns_(columns), cells_(static_cast<size_t>(rows) * columns, Cell{0, 7}) {}

  DisplayMode mode_ = DisplayMode::kTextPhase;
  int rows_;
  int columns_;
  std::vector<Cell> cells_;
  ScreenCursor cursor_;
  uint8_t text_colour_ = 7;
  std::array<uint8_t, 16> palette_ = kDefaultPalette;
  bool cursor_mark_shown_ = false;
  bool cursor_mark_insert_ = false;
};
