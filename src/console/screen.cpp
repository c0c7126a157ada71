// The screen model: every write, line end, scroll, clear and colour change of the text screen.
#include "console/screen.h"

#include <algorithm>

#include "errors/run_time_error.h"

namespace {

constexpr int kTabStop = 8;
constexpr uint8_t kBell = 7;
constexpr uint8_t kBlank = ' ';

// True for the codes PutScreenChar acts on; every other code is a glyph.
constexpr bool IsScreenControl(uint8_t code) {
  return code == 7 || (code >= 9 && code <= 13) || (code >= 28 && code <= 31);
}

}  // namespace

DisplayGeometry GeometryFor(const DisplaySize& found) {
  DisplayGeometry geometry{found.rows, found.columns, found.columns >= kGridColumns && found.rows >= kGridRows - 1};
  if (!geometry.mode9_capable) {
    geometry.incapable_cause = found.name + " is " + std::to_string(found.columns) + "x" +
                               std::to_string(found.rows) + "; NUMORA needs at least " +
                               std::to_string(kGridColumns) + "x" + std::to_string(kGridRows - 1);
  }
  return geometry;
}

Screen::Screen(DisplayGeometry startup)
    : ScreenImage(std::max(startup.rows, 1), std::max(startup.columns, 1)),
      startup_(startup),
      viewport_{1, std::max(rows_ - 1, 1)} {}

// Switches to display mode 9: an empty 80 by 25 screen in the default palette; nothing when already there.
void Screen::SetDisplayMode(int mode, SourceLocation where) {
  const CallScope call(where);
  if (mode != 9) RaiseError(kIllegalFunctionCall);
  if (mode_ == DisplayMode::kMode9) return;
  if (!startup_.mode9_capable) RaiseError(kIllegalFunctionCall, startup_.incapable_cause);
  mode_ = DisplayMode::kMode9;
  rows_ = kGridRows;
  columns_ = kGridColumns;
  cells_.assign(static_cast<size_t>(rows_) * columns_, Cell{0, 0});
  palette_ = kDefaultPalette;
  text_colour_ = 15;
  blank_attribute_ = 0;
  viewport_ = {1, kGridRows - 1};
  cursor_ = {1, 1};
}

// Sets the text colour for what is written from now on and the colour of palette entry 0 (mode 9).
// The text phase has no colour statement of its own here: it is refused like any invalid argument.
void Screen::SetColours(int foreground, int background, SourceLocation where) {
  const CallScope call(where);
  if (mode_ != DisplayMode::kMode9) RaiseError(kIllegalFunctionCall);
  if (foreground < 0 || foreground > 15) RaiseError(kIllegalFunctionCall);
  if (background < 0 || background > 63) RaiseError(kIllegalFunctionCall);
  text_colour_ = static_cast<uint8_t>(foreground);
  palette_[0] = static_cast<uint8_t>(background);
}

// Sets the TextViewport, the rows in which line ends move and scrolling happens; the cursor goes to its
// top row.
void Screen::SetTextViewport(int top, int bottom, SourceLocation where) {
  const CallScope call(where);
  if (top < 1 || top > bottom || bottom > rows_) RaiseError(kIllegalFunctionCall);
  viewport_ = {top, bottom};
  cursor_ = {top, 1};
}

// Clears the whole screen (mode 9) or the TextViewport and the last row (text phase).
void Screen::ClearScreen(SourceLocation where) {
  const CallScope call(where);
  ClearWhole();
}

// Clears the TextViewport (argument 2) or as without argument (0 and 1); other arguments raise
// kIllegalFunctionCall.
void Screen::ClearScreen(int argument, SourceLocation where) {
  const CallScope call(where);
  if (argument < 0 || argument > 2) RaiseError(kIllegalFunctionCall);
  if (argument != 2) {
    ClearWhole();
    return;
  }
  ClearRows(viewport_.top, viewport_.bottom, blank_attribute_);
  cursor_ = {viewport_.top, 1};
}

// Empties the screen as the clear without argument does; the cursor goes to the TextViewport's top row.
void Screen::ClearWhole() {
  if (mode_ == DisplayMode::kMode9) {
    ClearRows(1, rows_, 0);
  } else {
    ClearRows(viewport_.top, viewport_.bottom, blank_attribute_);
    ClearRows(rows_, rows_, blank_attribute_);
  }
  cursor_ = {viewport_.top, 1};
}

// Writes one character code: a control code acts and any other code is a glyph.
void Screen::PutScreenChar(uint8_t code) {
  if (!IsScreenControl(code)) {
    PutGlyph(code);
    return;
  }
  switch (code) {
    case kBell:
      break;  // sounded by screen output
    case 9:
      PutTab();
      break;
    case 10:
    case 13:
      ScreenLineEnd();
      break;
    case 11:
      cursor_ = {viewport_.top, 1};
      break;
    case 12:
      ClearRows(viewport_.top, viewport_.bottom, blank_attribute_);
      cursor_ = {viewport_.top, 1};
      break;
    default:
      MoveByControl(code);
      break;
  }
}

// Writes each code of text as PutScreenChar does.
void Screen::PutScreenText(std::string_view text) {
  for (unsigned char code : text) PutScreenChar(code);
}

// Puts blanks up to the next tab stop (column 9, 17, ... or the pending-wrap column); at least one.
void Screen::PutTab() {
  do {
    PutGlyph(kBlank);
  } while ((cursor_.column - 1) % kTabStop != 0 && cursor_.column <= columns_);
}

// Moves the cursor for the codes 28 to 31, within the TextViewport only.
void Screen::MoveByControl(uint8_t code) {
  bool inside = InsideViewport(cursor_.row);
  switch (code) {
    case 28:
      if (cursor_.column < columns_) {
        ++cursor_.column;
      } else if (inside && cursor_.row != viewport_.bottom) {
        cursor_ = {cursor_.row + 1, 1};
      }
      break;
    case 29:
      if (cursor_.column > 1) {
        --cursor_.column;
      } else if (inside && cursor_.row != viewport_.top) {
        cursor_ = {cursor_.row - 1, columns_};
      }
      break;
    case 30:
      if (inside && cursor_.row != viewport_.top) --cursor_.row;
      break;
    case 31:
      if (inside && cursor_.row != viewport_.bottom) ++cursor_.row;
      break;
    default:
      break;
  }
}

// Writes a glyph at the cursor in the text colour, first taking a pending wrap.
void Screen::PutGlyph(uint8_t glyph) {
  if (cursor_.column > columns_) ScreenLineEnd();
  CellRef(cursor_.row, cursor_.column) = Cell{glyph, text_colour_};
  ++cursor_.column;
}

// Moves to column 1 of the next row, scrolling the TextViewport when the cursor is on its bottom row.
void Screen::ScreenLineEnd() {
  cursor_.column = 1;
  if (cursor_.row == rows_) cursor_.row = viewport_.bottom;
  if (cursor_.row == viewport_.bottom) {
    ScrollViewport();
  } else {
    ++cursor_.row;
  }
}

// Moves the TextViewport's rows up by one and empties its bottom row; rows outside it stay.
void Screen::ScrollViewport() { ScrollRows(viewport_.top, viewport_.bottom); }

// Moves rows first+1..last up by one row and empties row last in the BlankAttribute.
void Screen::ScrollRows(int first, int last) {
  auto row_start = [this](int row) { return cells_.begin() + static_cast<ptrdiff_t>(row - 1) * columns_; };
  std::copy(row_start(first + 1), row_start(last + 1), row_start(first));
  ClearRows(last, last, blank_attribute_);
}

// Empties rows first..last (all columns) in the given colour.
void Screen::ClearRows(int first, int last, uint8_t colour) {
  first = std::max(first, 1);
  last = std::min(last, rows_);
  for (int row = first; row <= last; ++row) {
    for (int column = 1; column <= columns_; ++column) CellRef(row, column) = Cell{0, colour};
  }
}

// Moves the ScreenCursor to a cell without writing or scrolling (kept within the screen).
void Screen::PlaceCursor(int row, int column) {
  cursor_ = {std::clamp(row, 1, rows_), std::clamp(column, 1, columns_ + 1)};
}

// Writes code as a glyph of the character set at the cursor, control codes included, with the wrap rule.
void Screen::EchoGlyph(uint8_t code) { PutGlyph(code); }

// Writes a glyph at a cell in the text colour; a cell outside the screen is passed over.
void Screen::PutGlyphAt(int row, int column, uint8_t glyph) {
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return;
  CellRef(row, column) = Cell{glyph, text_colour_};
}

// Empties a cell in the BlankAttribute; a cell outside the screen is passed over.
void Screen::BlankCellAt(int row, int column) {
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return;
  CellRef(row, column) = Cell{0, blank_attribute_};
}

// Shows the editor's cursor mark at the ScreenCursor, in the shape for the insert mode.
void Screen::ShowCursorMark(bool insert_mode) {
  cursor_mark_shown_ = true;
  cursor_mark_insert_ = insert_mode;
}

// Hides the editor's cursor mark.
void Screen::HideCursorMark() { cursor_mark_shown_ = false; }

// Writes report bytes as the console does: at the cursor, 13 to column 1, 10 a row down scrolling the
// whole screen at its last row, other bytes as glyphs.
void Screen::ConsoleWrite(std::string_view bytes) {
  for (unsigned char byte : bytes) {
    if (byte == 13) {
      cursor_.column = 1;
    } else if (byte == 10) {
      ConsoleNextRow();
    } else {
      ConsoleGlyph(byte);
    }
  }
}

// Writes one report glyph at the cursor, wrapping to the next row when the row is full.
void Screen::ConsoleGlyph(uint8_t glyph) {
  if (cursor_.column > columns_) {
    cursor_.column = 1;
    ConsoleNextRow();
  }
  CellRef(cursor_.row, cursor_.column) = Cell{glyph, text_colour_};
  ++cursor_.column;
}

// Moves one row down for the console's own output, scrolling all rows at the last one.
void Screen::ConsoleNextRow() {
  if (cursor_.row == rows_) {
    ScrollRows(1, rows_);
  } else {
    ++cursor_.row;
  }
}
