// The keyboard of the Windows console: key-down records of ReadConsoleInputW mapped to the same PC keys as
// the terminal key decoder gives, the break of the console's control handler among them, and window-size
// records reported while a key is awaited.
#pragma once

#include <deque>
#include <functional>
#include <optional>

#include "platform/console_io.h"
#include "platform/windows/windows_text.h"

// The PC key of one key-down record, or nothing for a record that is no key (Shift alone, a key up).
std::optional<Key> KeyOfRecord(const KEY_EVENT_RECORD& record);

class ConsoleKeys : public KeySource {
 public:
  // input: the console's input handle in the program's modes; display: the console screen whose window
  // size a resize reports (nullptr for none); breaks: an event the control handler sets when Ctrl-C or
  // Ctrl-Break reach it instead of coming as key records.
  ConsoleKeys(HANDLE input, HANDLE display, HANDLE breaks) : input_(input), display_(display), breaks_(breaks) {}

  void SetResizeHandler(std::function<void(int rows, int columns)> on_resize) { on_resize_ = std::move(on_resize); }

  bool KeyWaiting() override;
  Key ReadKey() override;
  void DiscardTypeAhead() override;

 private:
  // Takes the records there are (waiting up to timeout_ms for one, INFINITE: without limit) into keys_.
  void TakeRecords(DWORD timeout_ms);
  void TakeBreaks();
  void ReportResize();

  HANDLE input_;
  HANDLE display_;
  HANDLE breaks_;
  std::deque<Key> keys_;
  bool ended_ = false;
  std::function<void(int rows, int columns)> on_resize_;
};

// Called by the control handler: Ctrl-C (break_key false) or Ctrl-Break came as a console event.
void NoteConsoleBreak(bool ctrl_break);
// True while a break the control handler noted has not yet been taken as a key.
bool ConsoleBreakPending();
