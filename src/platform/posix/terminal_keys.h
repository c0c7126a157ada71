// The keyboard on a terminal: bytes read in blocks from the raw-mode terminal, decoded into PC keys, with
// the lone-Esc wait, the end of input after a hang-up, the display's size changes while it waits, and the
// terminal's replies to the session's questions, which are never keys.
#pragma once

#include <poll.h>

#include <functional>
#include <optional>

#include "platform/console_io.h"
#include "platform/shared/vt/key_decoder.h"

class TerminalKeys : public KeySource {
 public:
  // keyboard_fd: the terminal in raw mode; display_fd: the terminal whose size changes are reported;
  // utf8: the locale's character set is UTF-8.
  TerminalKeys(int keyboard_fd, int display_fd, bool utf8);

  // Called while a key is awaited, after the display's size changed or the program was continued after a
  // stop: the display must be drawn again in full at that size.
  void SetResizeHandler(std::function<void(int rows, int columns)> on_resize) { on_resize_ = std::move(on_resize); }

  // True when a key is decoded or on its way (bytes of it have come), without waiting.
  bool KeyWaiting() override;
  // The next key, waiting as long as needed; kEndOfInput once the terminal has hung up, kEndAsked when a
  // signal asking for the end came before or during the wait.
  Key ReadKey() override;
  // Drops the keys typed ahead: those the terminal holds and those read but not yet taken.
  void DiscardTypeAhead() override;

 private:
  enum class Fill : uint8_t { kBytes, kNothing, kEnded, kEndAsked };
  // Waits up to timeout_ms (-1: without limit) for bytes and hands a block of them to the decoder;
  // report_resize: size changes are reported to the resize handler before and during the wait.
  Fill ReadBlock(int timeout_ms, bool report_resize);
  int WaitReportingResize(pollfd& waiting, int timeout_ms);
  std::optional<Key> DecodeNext();
  void ReportResize();

  int fd_;
  int display_fd_;
  KeyDecoder decoder_;
  std::optional<Key> next_;  // a key decoded by KeyWaiting, taken by the next ReadKey
  bool ended_ = false;
  std::function<void(int rows, int columns)> on_resize_;
};
