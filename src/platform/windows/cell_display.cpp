// The screen model in the console's own cells: CHAR_INFO with the PC's attributes, the changed rectangle in
// one WriteConsoleOutputW, the cursor by its place and size; the buffer found copied and written back.
#include "platform/windows/cell_display.h"

#include <algorithm>

#include "platform/shared/vt/colours.h"
#include "platform/shared/vt/cp437.h"

namespace {

// The cursor's size in percent of a cell: the underline of the console's default, the lower half, the
// block, as the PC draws them.
constexpr DWORD kUnderline = 25;
constexpr DWORD kLowerHalf = 50;
constexpr DWORD kBlock = 100;

// The sizes by display mode and editing mode: text phase overwrite and insert, mode 9 overwrite and insert.
constexpr DWORD kCursorSizes[] = {kUnderline, kLowerHalf, kBlock, kLowerHalf};

// The most cells one read or write of the buffer copy takes (older consoles refuse larger pieces).
constexpr int kCellsPerPiece = 4096;

// Calls piece(top, rows) for bands of whole rows of a buffer of that size, each at most kCellsPerPiece
// cells (at least one row).
template <typename Piece>
bool ForEachBand(COORD size, Piece piece) {
  const int band = std::max(1, kCellsPerPiece / std::max<int>(size.X, 1));
  for (int top = 0; top < size.Y; top += band) {
    if (!piece(static_cast<SHORT>(top), static_cast<SHORT>(std::min(band, size.Y - top)))) return false;
  }
  return true;
}

bool SameCell(const CHAR_INFO& a, const CHAR_INFO& b) {
  return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

}  // namespace

uint8_t PcColourOfEga(uint8_t ega) {
  // Nearest16 numbers the colours as a terminal does (bit 0 red, bit 2 blue); the PC has blue in bit 0.
  uint8_t ansi = Nearest16(EgaToRgb(ega));
  return static_cast<uint8_t>((ansi & 0x0A) | ((ansi & 0x01) << 2) | ((ansi & 0x04) >> 2));
}

WORD CellAttribute(const ScreenImage& screen, const Cell& cell, WORD console_attribute, bool colour) {
  if (!colour) return console_attribute;
  if (screen.mode() == DisplayMode::kMode9) {
    const uint8_t foreground = PcColourOfEga(screen.palette()[cell.colour & 0x0F]);
    const uint8_t background = PcColourOfEga(screen.palette()[0]);
    return static_cast<WORD>(foreground | (background & 0x07) << 4);
  }
  if (cell.colour == 7) return console_attribute;
  return static_cast<WORD>(cell.colour & 0x7F);
}

bool ScreenBufferCopy::Take(HANDLE screen) {
  if (!GetConsoleScreenBufferInfo(screen, &info_)) return false;
  cells_.assign(static_cast<size_t>(info_.dwSize.X) * static_cast<size_t>(info_.dwSize.Y), CHAR_INFO{});
  return ForEachBand(info_.dwSize, [&](SHORT top, SHORT rows) {
    SMALL_RECT region{0, top, static_cast<SHORT>(info_.dwSize.X - 1), static_cast<SHORT>(top + rows - 1)};
    return ReadConsoleOutputW(screen, &cells_[static_cast<size_t>(top) * info_.dwSize.X], COORD{info_.dwSize.X, rows},
                              COORD{0, 0}, &region) != 0;
  });
}

void ScreenBufferCopy::GiveBack(HANDLE screen) const {
  if (cells_.empty()) return;
  // A console that no longer takes a piece is given back as far as it can be.
  ForEachBand(info_.dwSize, [&](SHORT top, SHORT rows) {
    SMALL_RECT region{0, top, static_cast<SHORT>(info_.dwSize.X - 1), static_cast<SHORT>(top + rows - 1)};
    return WriteConsoleOutputW(screen, &cells_[static_cast<size_t>(top) * info_.dwSize.X],
                               COORD{info_.dwSize.X, rows}, COORD{0, 0}, &region) != 0;
  });
  SetConsoleTextAttribute(screen, info_.wAttributes);
  SetConsoleCursorPosition(screen, info_.dwCursorPosition);
  SetConsoleWindowInfo(screen, TRUE, &info_.srWindow);
}

ConsoleCellDisplay::ConsoleCellDisplay(HANDLE screen, COORD origin, int rows, int columns, WORD console_attribute, bool colour,
                         bool beep_for_bell, ConsoleWriteGate gate)
    : screen_(screen),
      origin_(origin),
      rows_(rows),
      columns_(columns),
      console_attribute_(console_attribute),
      colour_(colour),
      beep_for_bell_(beep_for_bell),
      gate_(std::move(gate)) {
  Resize(rows, columns);
}

void ConsoleCellDisplay::Resize(int rows, int columns) {
  rows_ = std::max(rows, 0);
  columns_ = std::max(columns, 0);
  shown_.assign(static_cast<size_t>(rows_) * columns_, CHAR_INFO{});
  repaint_ = true;
  cursor_place_ = COORD{-1, -1};
}

// What a cell of the window should show: the model's cell, or a blank in the console's colours outside it.
CHAR_INFO ConsoleCellDisplay::Wanted(const ScreenImage& screen, int row, int column) const {
  CHAR_INFO wanted{};
  wanted.Char.UnicodeChar = L' ';
  wanted.Attributes = console_attribute_;
  if (row >= screen.rows() || column >= screen.columns()) return wanted;
  const Cell& cell = screen.CellAt(row + 1, column + 1);
  // Every code page 437 glyph is in the Basic Multilingual Plane.
  wanted.Char.UnicodeChar = static_cast<wchar_t>(Cp437ToUnicode(cell.glyph));
  wanted.Attributes = CellAttribute(screen, cell, console_attribute_, colour_);
  return wanted;
}

// A blank shows no foreground: it takes the one of the cell before it, so that text and blanks
// in one background is one attribute (a console drawing its cells on a terminal changes colours less, and
// wine's, which loses the background where only the foreground goes back to 7, keeps it).
void ConsoleCellDisplay::BlanksTakeTheForegroundBefore(std::vector<CHAR_INFO>& cells) {
  for (size_t at = 1; at < cells.size(); ++at) {
    if (cells[at].Char.UnicodeChar != L' ') continue;
    cells[at].Attributes = static_cast<WORD>((cells[at].Attributes & ~0x0F) | (cells[at - 1].Attributes & 0x0F));
  }
}

void ConsoleCellDisplay::Show(const ScreenImage& screen) {
  if (leaving_) return;
  int top = rows_, bottom = -1, left = columns_, right = -1;
  std::vector<CHAR_INFO> wanted(shown_.size());
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      wanted[static_cast<size_t>(row) * columns_ + column] = Wanted(screen, row, column);
    }
  }
  BlanksTakeTheForegroundBefore(wanted);
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      const size_t at = static_cast<size_t>(row) * columns_ + column;
      if (repaint_ || !SameCell(wanted[at], shown_[at])) {
        top = std::min(top, row);
        bottom = std::max(bottom, row);
        left = std::min(left, column);
        right = std::max(right, column);
      }
    }
  }
  // The cursor is hidden before the cells change under it.
  if (!screen.cursor_mark_shown()) HideCursor();
  if (bottom >= 0) {
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    out_.resize(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
      std::copy_n(wanted.begin() + static_cast<ptrdiff_t>(top + row) * columns_ + left, width,
                  out_.begin() + static_cast<ptrdiff_t>(row) * width);
    }
    SMALL_RECT region{static_cast<SHORT>(origin_.X + left), static_cast<SHORT>(origin_.Y + top),
                      static_cast<SHORT>(origin_.X + right), static_cast<SHORT>(origin_.Y + bottom)};
    bool written = false;
    gate_([&] {
      written = WriteConsoleOutputW(screen_, out_.data(), COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)},
                                    COORD{0, 0}, &region) != 0;
    });
    // What was not written is drawn again at the next update.
    if (written) {
      shown_ = std::move(wanted);
      repaint_ = false;
    }
  }
  if (screen.cursor_mark_shown()) ShowCursor(screen);
}

// Puts the console's cursor at the editor's cell in the shape of the display mode and editing mode.
void ConsoleCellDisplay::ShowCursor(const ScreenImage& screen) {
  const int row = screen.cursor().row - 1;
  const int column = std::min(screen.cursor().column, screen.columns()) - 1;
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) {
    HideCursor();
    return;
  }
  const COORD place{static_cast<SHORT>(origin_.X + column), static_cast<SHORT>(origin_.Y + row)};
  if (place.X != cursor_place_.X || place.Y != cursor_place_.Y) {
    gate_([&] { SetConsoleCursorPosition(screen_, place); });
    cursor_place_ = place;
  }
  const int shape = (screen.mode() == DisplayMode::kMode9 ? 2 : 0) + (screen.cursor_mark_insert() ? 1 : 0);
  SetCursor(kCursorSizes[shape], true);
}

void ConsoleCellDisplay::SetCursor(DWORD size, bool visible) {
  if (size == cursor_size_ && cursor_visible_ == (visible ? 1 : 0)) return;
  const CONSOLE_CURSOR_INFO info{size, visible ? TRUE : FALSE};
  gate_([&] { SetConsoleCursorInfo(screen_, &info); });
  cursor_size_ = size;
  cursor_visible_ = visible ? 1 : 0;
}

void ConsoleCellDisplay::HideCursor() {
  if (leaving_ || cursor_visible_ == 0) return;
  SetCursor(cursor_size_ == 0 ? kUnderline : cursor_size_, false);
}

void ConsoleCellDisplay::Bell() {
  if (beep_for_bell_) {
    Beep(kWineBellHertz, kWineBellMs);
    return;
  }
  // The console sounds a written bell (processed output) without moving its cursor.
  gate_([&] {
    DWORD written = 0;
    WriteConsoleW(screen_, L"\a", 1, &written, nullptr);
  });
}
