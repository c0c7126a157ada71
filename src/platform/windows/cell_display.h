// The display on a console that does not act on VT sequences (the legacy console, Windows 8.1, wine's
// window console): the screen model drawn with the console's own cell calls. The cells are CHAR_INFO in
// the PC's 16-colour attributes, the changed rectangle written with WriteConsoleOutputW in one call, the
// cursor placed and shaped with SetConsoleCursorPosition and SetConsoleCursorInfo. The console's screen
// buffer is copied at start and written back at the end, as a terminal's alternate screen is left.
#pragma once

#include <functional>
#include <vector>

#include "platform/console_io.h"
#include "platform/windows/windows_text.h"

// The bell as wine's Beep sounds it (wine's console drops a written bell).
constexpr DWORD kWineBellHertz = 800;
constexpr DWORD kWineBellMs = 100;

// The PC attribute (foreground in bits 0..3, background in bits 4..6) of a cell of the screen model;
// console_attribute stands for the model's attribute 7 (the console's own colours). colour false: every
// cell in the console's own colours (NO_COLOR).
WORD CellAttribute(const ScreenImage& screen, const Cell& cell, WORD console_attribute, bool colour);

// The PC colour 0..15 nearest to an EGA colour 0..63.
uint8_t PcColourOfEga(uint8_t ega);

// A console screen buffer as found: its cells, cursor, text attribute and window, to be written back.
class ScreenBufferCopy {
 public:
  // Reads the buffer of screen; false when the console does not give it.
  bool Take(HANDLE screen);
  // Writes the cells, the text attribute, the cursor's place and the window back.
  void GiveBack(HANDLE screen) const;

 private:
  CONSOLE_SCREEN_BUFFER_INFO info_{};
  std::vector<CHAR_INFO> cells_;
};

// Runs a write to the console screen while the console is the program's; false when it has been given
// back (the write is then left out).
using ConsoleWriteGate = std::function<bool(const std::function<void()>& write)>;

class ConsoleCellDisplay : public Display {
 public:
  // Draws at origin (the window's top left in the buffer) on a window of rows by columns.
  // console_attribute: the console's own colours; colour false: no colour drawn; beep_for_bell: the bell
  // is sounded with Beep (wine's console drops a written bell); gate: runs every write.
  ConsoleCellDisplay(HANDLE screen, COORD origin, int rows, int columns, WORD console_attribute, bool colour,
              bool beep_for_bell, ConsoleWriteGate gate);

  // Writes the smallest rectangle holding every changed cell in one call, then the cursor.
  void Show(const ScreenImage& screen) override;
  void Bell() override;
  void HideCursor() override;
  // The buffer found is written back at the end: an update now would never be seen.
  void BeginLeaving() override { leaving_ = true; }
  // Takes the window's new size; the next Show writes every cell.
  void Resize(int rows, int columns) override;

 private:
  CHAR_INFO Wanted(const ScreenImage& screen, int row, int column) const;
  static void BlanksTakeTheForegroundBefore(std::vector<CHAR_INFO>& cells);
  void ShowCursor(const ScreenImage& screen);
  void SetCursor(DWORD size, bool visible);

  HANDLE screen_;
  COORD origin_;
  int rows_;
  int columns_;
  WORD console_attribute_;
  bool colour_;
  bool beep_for_bell_;
  ConsoleWriteGate gate_;
  bool leaving_ = false;
  bool repaint_ = true;
  std::vector<CHAR_INFO> shown_;  // what each cell of the window shows, rows x columns
  std::vector<CHAR_INFO> out_;    // the rectangle of the update being written
  COORD cursor_place_{-1, -1};    // where the console's cursor was put, {-1, -1} when unknown
  DWORD cursor_size_ = 0;         // the cursor size last set, 0 when unknown
  int cursor_visible_ = -1;       // the visibility last set: 0 hidden, 1 shown, -1 unknown
};
