// The console session on Windows: which of the standard handles are the console, the console's modes
// while the program runs (VT output, UTF-8, key records with Ctrl-C as a key), the display (VT bytes where
// the console acts on them, else its cells), the display's window size, and the console given back as
// found on every way out (the end, atexit, the window closed).
#pragma once

#include <memory>
#include <optional>

#include "platform/console_session.h"
#include "platform/shared/vt/renderer.h"
#include "platform/windows/cell_display.h"
#include "platform/windows/console_keys.h"
#include "platform/windows/std_streams.h"
#include "platform/windows/windows_text.h"

// The display's bytes on the console screen: VT sequences and UTF-8 glyphs, one write per update.
class ConsoleSink : public ByteSink {
 public:
  // under_wine: the console is wine's on a Unix terminal. gated: each write is left out once the console
  // has been given back (false for the restore's own writes).
  ConsoleSink(HANDLE display, bool under_wine, bool gated = true)
      : display_(display), under_wine_(under_wine), gated_(gated) {}
  bool Send(std::string_view bytes) override;

 private:
  bool SendNow(std::string_view bytes);
  bool WriteWhole(std::wstring_view text);

  HANDLE display_;
  bool under_wine_;
  bool gated_;
};

class WindowsConsole final : public ConsoleSession {
 public:
  ConsoleFound Open() override;
  void Restore() override;
  // The console's cells where the console does not act on VT sequences, else VT bytes into sink_.
  Display* ShownDisplay() override {
    if (cells_) return &*cells_;
    return terminal_ ? &*terminal_ : nullptr;
  }
  bool WindowClosesAtEnd() const override;
  void AwaitKey() override;
  // The break of the control handler while standard input is redirected (with the console's input, it
  // comes among the keys).
  EndAsked TakeEndAsked() override;
  KeySource& Keys() override { return console_keys_ ? static_cast<KeySource&>(*console_keys_) : byte_keys_; }
  bool KeysTyped() const override { return console_keys_ != nullptr; }
  void SetResizeHandler(std::function<void(int rows, int columns)> on_resize) override {
    if (console_keys_ && (sink_ || cells_)) console_keys_->SetResizeHandler(std::move(on_resize));
  }

 private:
  HandleByteKeys byte_keys_;
  std::optional<ConsoleSink> sink_;
  std::optional<TerminalDisplay> terminal_;  // draws into sink_
  std::optional<ConsoleCellDisplay> cells_;
  std::unique_ptr<ConsoleKeys> console_keys_;
};

// Gives the console back as found: the display's VT restore sequence, or the screen buffer found written
// back where the display drew cells; the cursor's size and visibility, the modes of input and screen, the
// output code page. Idempotent; safe to call from the control handler's thread: it waits for a write of
// the display in progress, and no write of the display follows it.
void RestoreWindowsConsole();
