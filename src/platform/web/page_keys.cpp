// The page's keyboard: typed bytes from the page, the shared key decoder, and the page's turns.
#include "platform/web/page_keys.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/web/page.h"

namespace {

// The longest the program computes before the page gets a turn: one frame, so that the page draws and
// takes keys as if it were idle, and the break is seen well within 0.2 s.
constexpr double kLongestWorkMs = 16;
constexpr size_t kBlockBytes = 4096;

int64_t NowMs() { return static_cast<int64_t>(page::MonotonicMs()); }

}  // namespace

bool PageKeys::TakeBytes() {
  std::array<uint8_t, kBlockBytes> block;
  size_t count = page::TakeTypedBytes(block.data(), block.size());
  if (count == 0) return false;
  decoder_.Feed(std::string_view(reinterpret_cast<const char*>(block.data()), count), NowMs());
  return true;
}

std::optional<Key> PageKeys::DecodeNext() {
  if (next_) return std::exchange(next_, std::nullopt);
  while (TakeBytes()) {
  }
  return decoder_.Next(NowMs());
}

bool PageKeys::KeyWaiting() {
  const double now = page::MonotonicMs();
  if (now - last_yield_ms_ >= kLongestWorkMs) {
    page::YieldToPage();
    last_yield_ms_ = page::MonotonicMs();
  }
  if (!next_) next_ = DecodeNext();
  return next_.has_value() || decoder_.HasUnfinished();
}

Key PageKeys::ReadKey() {
  for (;;) {
    if (std::optional<Key> key = DecodeNext()) return *key;
    int timeout_ms = -1;
    if (decoder_.HasUnfinished()) {
      timeout_ms = static_cast<int>(std::max<int64_t>(decoder_.Deadline() - NowMs(), 0)) + 1;
    }
    page::WaitForTypedBytes(timeout_ms);
    last_yield_ms_ = page::MonotonicMs();
  }
}

void PageKeys::DiscardTypeAhead() {
  page::DropTypedBytes();
  decoder_.Reset();
  next_.reset();
}
