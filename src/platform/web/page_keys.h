// The keyboard of the page: the bytes xterm.js makes of the keys typed in its terminal, decoded into PC
// keys by the same key decoder as a terminal's on Linux, with the lone-Esc wait. While the program works
// without waiting for a key, looking for a key lets the page run now and then, so that the page stays
// responsive and the break typed meanwhile is seen.
#pragma once

#include <optional>

#include "platform/console_io.h"
#include "platform/shared/vt/key_decoder.h"

class PageKeys : public KeySource {
 public:
  PageKeys() : decoder_(/*utf8=*/true) {}

  // True when a key is decoded or on its way; lets the page run first when it has not run for a while.
  bool KeyWaiting() override;
  // The next key, the page running while it waits.
  Key ReadKey() override;
  // Drops the keys typed ahead: those the page holds and those taken but not yet decoded.
  void DiscardTypeAhead() override;

 private:
  // Moves the bytes the page holds into the decoder; false when there were none.
  bool TakeBytes();
  std::optional<Key> DecodeNext();

  KeyDecoder decoder_;
  std::optional<Key> next_;    // a key decoded by KeyWaiting, taken by the next ReadKey
  double last_yield_ms_ = 0;   // when the page last ran
};
