// File Channels: block reads with the logical end at byte 26, the line reader, and buffered writes
// whose first flush cuts the file.
#include "devices/file_channel.h"

#include <algorithm>
#include <cstring>

#include <utility>

namespace {

constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;
constexpr uint8_t kLogicalEnd = 26;

// The error of a refused read.
ErrorNumber ReadFailure(FileRefusal refusal) {
  switch (refusal) {
    case FileRefusal::kInUse: return kPermissionDenied;
    case FileRefusal::kDeviceFailure: return kDeviceIoError;
    default: return kPathFileAccessError;
  }
}

// The error of a refused write, cut or close of a file open for writing.
ErrorNumber WriteFailure(FileRefusal refusal) {
  switch (refusal) {
    case FileRefusal::kNoRoom: return kDiskFull;
    case FileRefusal::kWriteProtected: return kPermissionDenied;
    case FileRefusal::kDeviceFailure: return kDeviceIoError;
    default: return kPathFileAccessError;
  }
}

}  // namespace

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
    if (read.refusal != FileRefusal::kNone) RaiseError(ReadFailure(read.refusal));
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
    : file_(std::move(file)), full_path_(std::move(full_path)), discard_(std::move(discard)) {}

void FileWriter::Close() {
  std::optional<ErrorNumber> failure = Flush();
  FileRefusal closing = file_.Close();
  if (!failure && closing != FileRefusal::kNone) failure = WriteFailure(closing);
  if (failure) RaiseError(*failure);
}

// Puts the characters into the buffer a block at a time, flushing it whenever it is full.
void FileWriter::PutText(std::string_view text) {
  while (!text.empty()) {
    if (held_ == buffer_.size()) FlushFullBuffer();
    size_t taken = std::min(text.size(), buffer_.size() - held_);
    std::memcpy(buffer_.data() + held_, text.data(), taken);
    held_ += taken;
    CountColumn(text.substr(0, taken));
    text.remove_prefix(taken);
  }
}

void FileWriter::PutChar(uint8_t code) {
  if (held_ == buffer_.size()) FlushFullBuffer();
  buffer_[held_++] = code;
  CountColumn(code);
}

// The column: a carriage return sets it to 0, a character of code 32 or more adds 1 (8 bits, wrapping).
void FileWriter::CountColumn(uint8_t code) {
  if (code == kCarriageReturn) {
    column_ = 0;
  } else if (code >= 32) {
    ++column_;
  }
}

// The column after a run of characters: counted from its last carriage return, if it holds one.
void FileWriter::CountColumn(std::string_view run) {
  size_t last_return = run.rfind(static_cast<char>(kCarriageReturn));
  if (last_return != std::string_view::npos) {
    column_ = 0;
    run.remove_prefix(last_return + 1);
  }
  uint8_t counted = 0;
  for (unsigned char code : run) counted = static_cast<uint8_t>(counted + (code >= 32 ? 1 : 0));
  column_ = static_cast<uint8_t>(column_ + counted);
}

// Flushes the full buffer to make room for the next byte; a failure raises its error.
void FileWriter::FlushFullBuffer() {
  std::optional<ErrorNumber> failure = Flush();
  if (failure == kDiskFull) {
    // The Channel is closed and its record destroyed before the error; nothing of this is touched
    // after discard() has run.
    file_.Close();
    std::function<void()> discard = std::move(discard_);
    discard();
    RaiseError(kDiskFull);
  }
  if (failure) RaiseError(*failure);
}

void FileWriter::PutLineEnd() {
  PutChar(kCarriageReturn);
  PutChar(kLineFeed);
}

std::optional<ErrorNumber> FileWriter::Flush() {
  if (cut_on_first_flush_) {
    cut_on_first_flush_ = false;
    FileRefusal cut = file_.CutHere();
    if (cut != FileRefusal::kNone) return WriteFailure(cut);
  }
  if (held_ == 0) return std::nullopt;
  size_t asked = held_;
  held_ = 0;  // a failed transfer is abandoned, not tried again at close
  TransferResult written = file_.Write(std::span<const uint8_t>(buffer_.data(), asked));
  if (written.refusal != FileRefusal::kNone) return WriteFailure(written.refusal);
  if (written.count < asked) return kDiskFull;
  return std::nullopt;
}
