// The channel table (1 to 255): every open, read, write and close of a file or printer passes through here.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "console/print_target.h"
#include "console/text.h"
#include "errors/run_time_error.h"

class PrinterPorts;
class ChannelRecord;

enum class OpenMode : uint8_t { kInput, kOutput };

// Channels are numbered 1 to kHighestChannel.
constexpr int16_t kHighestChannel = 255;

class Channels final : public ChannelTargets {
 public:
  explicit Channels(PrinterPorts& printer);
  ~Channels() override;

  void OpenChannel(const Text& name, int16_t channel, OpenMode mode,
                   SourceLocation where = SourceLocation::current());
  // Closes the listed channels (numbers not open are passed over); the empty list closes every
  // Channel and then the PrinterTarget and the printer ports.
  void CloseChannels(std::initializer_list<int16_t> channels,
                     SourceLocation where = SourceLocation::current());
  void DeleteFile(const Text& name, SourceLocation where = SourceLocation::current());
  // -1 at the end of the data, 0 otherwise.
  int16_t AtEndOfChannel(int16_t channel, SourceLocation where = SourceLocation::current());
  void ReadLineFromChannel(int16_t channel, Text& target,
                           SourceLocation where = SourceLocation::current());

  PrintTarget& SelectForPrint(int16_t channel) override;
  PrintTarget& PrinterTarget() override;

  bool IsOpen(int16_t channel) const { return InRange(channel) && records_[channel].record != nullptr; }

 private:
  void OpenFileForWriting(const std::string& full_path, int16_t channel);
  void OpenFileForReading(const std::string& full_path, int16_t channel);
  void Install(int16_t channel, std::unique_ptr<ChannelRecord> record);
  void CloseChannel(int16_t channel);
  static bool InRange(int16_t channel) { return channel >= 1 && channel <= kHighestChannel; }
  ChannelRecord& OpenRecord(int16_t channel);
  bool PathIsOpen(const std::string& full_path) const;

  // One entry per channel number (entry 0 unused): the open record, and its print target kept beside it
  // so that a print statement reaches it in one step (nullptr for a Channel open for reading).
  struct Entry {
    std::unique_ptr<ChannelRecord> record;
    PrintTarget* target = nullptr;
  };

  PrinterPorts& printer_;
  std::array<Entry, kHighestChannel + 1> records_;
};
