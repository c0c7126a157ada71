// Redirected standard input handed out one key at a time from blocks.
#include "platform/byte_keys.h"

namespace {
constexpr size_t kInputBlock = 4096;
}  // namespace

bool ByteKeys::Fill(bool wait) {
  if (ended_) return false;
  buffer_.resize(kInputBlock);
  position_ = 0;
  const BlockRead read = ReadBlock(buffer_.data(), buffer_.size(), wait);
  buffer_.resize(read.outcome == BlockRead::kGot ? read.count : 0);
  if (read.outcome == BlockRead::kEnded) ended_ = true;
  return read.outcome == BlockRead::kGot;
}

bool ByteKeys::KeyWaiting() {
  if (position_ < buffer_.size()) return true;
  return Fill(false) || ended_;
}

Key ByteKeys::ReadKey() {
  if (position_ >= buffer_.size() && !Fill(true)) {
    // The end of the input, or a wait the end asked for cut short.
    return Key{ended_ ? KeyName::kEndOfInput : KeyName::kEndAsked, 0};
  }
  return CharacterKey(static_cast<uint8_t>(buffer_[position_++]));
}
