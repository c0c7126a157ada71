// File Channels: block reads with the logical end at byte 26, the line reader, and buffered writes
// whose first flush cuts the file.
#include "devices/file_channel.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "errors/device_failure.h"

namespace {

constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;
constexpr uint8_t kLogicalEnd = 26;

// The error of a refused read.
ErrorNumber ReadFailure(FileRefusal refusal) {
  switch (refusal) {
    case FileRefusal::kInUse: return kPermissionDenied;
    case FileRefusal::kDeviceFailure: return DeviceFailureError(DeviceCondition::kOther, DeviceKind::kDisk);
    default: return kPathFileAccessError;
  }
}

// How many of the bytes move the column (codes of 32 or more). Eight bytes at a time: such a byte has one
// of its top three bits set, which the shifts gather in its top bit.
unsigned CountMovingColumn(std::span<const uint8_t> bytes) {
  constexpr uint64_t kTopThreeBits = 0xE0E0E0E0E0E0E0E0;
  constexpr uint64_t kTopBit = 0x8080808080808080;
  constexpr uint64_t kOnes = 0x0101010101010101;
  unsigned count = 0;
  size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    const uint64_t top = word & kTopThreeBits;
    const uint64_t moving = ((top | top << 1 | top << 2) & kTopBit) >> 7;  // 1 in each byte that moves
    count += static_cast<unsigned>((moving * kOnes) >> 56);                // the sum of the eight bytes
  }
  for (; at < bytes.size(); ++at) count += bytes[at] >= 32 ? 1u : 0u;
  return count;
}

}  // namespace

ErrorNumber WriteFailure(FileRefusal refusal) {
  switch (refusal) {
    case FileRefusal::kNoRoom: return kDiskFull;
    case FileRefusal::kWriteProtected: return kPermissionDenied;
    case FileRefusal::kDeviceFailure: return DeviceFailureError(DeviceCondition::kOther, DeviceKind::kDisk);
    default: return kPathFileAccessError;
  }
}

FileReader::FileReader(PlatformFile file, std::string full_path)
    : file_(std::move(file)), full_path_(std::move(full_path)) {}

void FileReader::Close() {
  // Nothing was written through a reading handle, so the outcome of its close tells nothing.
  file_.Close();
}

int FileReader::TakeByte() {
  if (!data_may_remain_) return kEndOfData;
  if (position_ == held_) {
    TransferResult read = file_.Read(buffer_);
    if (read.refusal != FileRefusal::kNone) {
      RaiseError(ReadFailure(read.refusal), "reading " + FileRefusalCause(full_path_, read.error));
    }
    held_ = read.count;
    position_ = 0;
    if (held_ == 0) {
      data_may_remain_ = false;
      return kEndOfData;
    }
  }
  uint8_t byte = buffer_[position_];
  if (byte == kLogicalEnd) {  // not taken: nothing behind it is ever read
    data_may_remain_ = false;
    return kEndOfData;
  }
  ++position_;
  return byte;
}

void FileReader::ReadLine(Text& target) {
  int byte = TakeByte();
  if (byte == kEndOfData) RaiseError(kInputPastEndOfFile);
  Text line;
  bool after_line_feed = false;
  while (byte != kEndOfData) {
    if (byte == kCarriageReturn && !after_line_feed) {
      int next = TakeByte();
      if (next != kEndOfData && next != kLineFeed) PutBack();
      break;
    }
    after_line_feed = byte == kLineFeed;
    if (byte != 0) {
      // Checked byte by byte, so a huge line never grows past the limit in memory.
      if (line.size() == static_cast<size_t>(kMaxTextLength)) RaiseError(kIllegalFunctionCall);
      line.push_back(static_cast<char>(byte));
    }
    byte = TakeByte();
  }
  target = line;
}

FileWriter::FileWriter(PlatformFile file, std::string full_path, std::function<void()> discard)
    : file_(std::move(file)), full_path_(std::move(full_path)), discard_(std::move(discard)) {
  room_.end = buffer_.data() + buffer_.size();
  EmptyBuffer();
}

void FileWriter::Close() {
  std::optional<ErrorNumber> failure = Flush();
  FileRefusal closing = file_.Close();
  if (!failure && closing != FileRefusal::kNone) failure = WriteFailure(closing);
  if (failure) RaiseError(*failure, std::move(failure_cause_));
}

// Puts the characters into the buffer, flushing it whenever it is full.
void FileWriter::PutText(std::string_view text) {
  if (text.size() > static_cast<size_t>(room_.end - room_.next)) {
    PutAcrossFlush(text);
    return;
  }
  if (!text.empty()) std::memcpy(room_.next, text.data(), text.size());
  room_.next += text.size();
}

// Puts characters that do not all fit in the buffer: as far as it has room, flushing it whenever it is
// full. Rare (once per buffer), so it is kept out of the common path.
void FileWriter::PutAcrossFlush(std::string_view text) {
  while (!text.empty()) {
    if (room_.next == room_.end) FlushFullBuffer();
    size_t room = std::min(text.size(), static_cast<size_t>(room_.end - room_.next));
    std::memcpy(room_.next, text.data(), room);
    room_.next += room;
    text.remove_prefix(room);
  }
}

void FileWriter::PutChar(uint8_t code) {
  if (room_.next == room_.end) FlushFullBuffer();
  *room_.next++ = code;
}

int FileWriter::Column() {
  CountColumn();
  return column_;
}

// Brings the column up to date with the bytes put since it was last counted: a carriage return sets it
// to 0, a character of code 32 or more adds 1 (an 8-bit count that wraps), other codes leave it. Behind
// the last line end the column is 0, whatever the bytes before it: they need no counting.
void FileWriter::CountColumn() {
  const auto line_start = static_cast<size_t>(room_.line_start - buffer_.data());
  if (line_start > counted_) {
    counted_ = line_start;
    column_ = 0;
  }
  std::span<const uint8_t> uncounted(buffer_.data() + counted_, Held() - counted_);
  counted_ = Held();
  if (uncounted.empty()) return;
  const auto last_return = std::find(uncounted.rbegin(), uncounted.rend(), kCarriageReturn);
  if (last_return != uncounted.rend()) {
    column_ = 0;
    uncounted = uncounted.subspan(static_cast<size_t>(uncounted.rend() - last_return));
  }
  column_ = static_cast<uint8_t>(column_ + CountMovingColumn(uncounted));
}

// Flushes the full buffer to make room for the next byte; a failure raises its error.
void FileWriter::FlushFullBuffer() {
  std::optional<ErrorNumber> failure = Flush();
  if (failure == kDiskFull) {
    // The Channel is closed and its record destroyed before the error; nothing of this is touched
    // after discard() has run.
    file_.Close();
    std::function<void()> discard = std::move(discard_);
    std::string cause = std::move(failure_cause_);
    discard();
    RaiseError(kDiskFull, std::move(cause));
  }
  if (failure) RaiseError(*failure, std::move(failure_cause_));
}

void FileWriter::PutLineEnd() {
  if (room_.end - room_.next >= 2) {
    room_.next[0] = kCarriageReturn;
    room_.next[1] = kLineFeed;
    room_.next += 2;
  } else {
    PutChar(kCarriageReturn);
    PutChar(kLineFeed);
  }
  room_.line_start = room_.next;
}

void FileWriter::PutLine(std::string_view text) {
  PutAcrossFlush(text);
  PutLineEnd();
}

std::optional<ErrorNumber> FileWriter::Flush() {
  if (cut_on_first_flush_) {
    cut_on_first_flush_ = false;
    FileRefusal cut = file_.CutHere();
    if (cut != FileRefusal::kNone) return WriteFailure(cut);
  }
  CountColumn();
  const size_t asked = Held();
  if (asked == 0) return std::nullopt;
  EmptyBuffer();  // a failed transfer is abandoned, not tried again at close
  counted_ = 0;
  TransferResult written = file_.Write(std::span<const uint8_t>(buffer_.data(), asked));
  if (written.refusal != FileRefusal::kNone || written.count < asked) {
    failure_cause_ = WriteRefusalCause(full_path_, written.error);  // a short write has no error: the disk is full
  }
  if (written.refusal != FileRefusal::kNone) return WriteFailure(written.refusal);
  if (written.count < asked) return kDiskFull;
  return std::nullopt;
}
