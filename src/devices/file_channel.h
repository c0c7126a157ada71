// File Channels: the 512-byte buffered sequential file, for reading (bytes, the end of the data, the
// line reader) or for writing (column, flushes with the cut on the first one, disk full).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "console/text.h"
#include "devices/channel_record.h"
#include "errors/run_time_error.h"
#include "platform/files.h"

constexpr size_t kChannelBufferSize = 512;

// The error of a refused write, cut or close of a file open for writing, and of the close of the handle
// that the creation of a missing file gives back.
ErrorNumber WriteFailure(FileRefusal refusal);

// A file Channel open for reading.
class FileReader final : public ChannelRecord {
 public:
  static constexpr int kEndOfData = -1;

  FileReader(PlatformFile file, std::string full_path);

  PrintTarget* Target() override { return nullptr; }
  FileReader* Reader() override { return this; }
  const std::string* FullPath() const override { return &full_path_; }
  void Close() override;

  bool DataMayRemain() const { return data_may_remain_; }
  // The next byte of the data, or kEndOfData; a refused read is raised.
  int TakeByte();
  // Moves back over the byte taken last; only right after TakeByte gave a byte.
  void PutBack() { --position_; }
  // Reads one line into target: kInputPastEndOfFile at the end of the data, kIllegalFunctionCall for a
  // line over kMaxTextLength characters.
  void ReadLine(Text& target);

 private:
  PlatformFile file_;
  std::string full_path_;
  std::array<uint8_t, kChannelBufferSize> buffer_{};
  size_t held_ = 0;
  size_t position_ = 0;
  bool data_may_remain_ = true;
};

// A file Channel open for writing; it is its own print target, and lends the free part of its buffer
// as the line room.
// (The print target comes first: print statements reach it without adjusting the object's address.)
class FileWriter final : public PrintTarget, public ChannelRecord {
 public:
  // discard takes this record out of the channel table, and so destroys it, after a disk full.
  FileWriter(PlatformFile file, std::string full_path, std::function<void()> discard);
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  PrintTarget* Target() override { return this; }
  const std::string* FullPath() const override { return &full_path_; }
  // Flushes, closes the handle, then raises the first failure of the two.
  void Close() override;

  void PutChar(uint8_t code) override;
  void PutText(std::string_view text) override;
  void PutLineEnd() override;
  // The characters as far as the buffer has room, flushing it whenever it is full, then the line end
  // (a line that the line room could not take, or one a print statement puts through PutItem).
  void PutLine(std::string_view text) override;
  int Column() override;
  int Width() override { return 255; }

 private:
  // Cuts the file on the first flush and writes the held bytes; the failure, if any.
  std::optional<ErrorNumber> Flush();
  [[gnu::noinline]] void PutAcrossFlush(std::string_view text);
  [[gnu::noinline]] void FlushFullBuffer();
  void CountColumn();
  // How many bytes the buffer holds: those before the line room.
  size_t Held() const { return static_cast<size_t>(room_.next - buffer_.data()); }
  // Empties the buffer: the line room is all of it again.
  void EmptyBuffer() { room_.next = room_.line_start = buffer_.data(); }

  PlatformFile file_;
  std::string full_path_;
  std::function<void()> discard_;
  std::array<uint8_t, kChannelBufferSize> buffer_{};
  size_t counted_ = 0;  // how many of the held bytes the column has taken in
  uint8_t column_ = 0;
  bool cut_on_first_flush_ = true;
  std::string failure_cause_;  // the cause in plain words of the failure Flush gave last
};
