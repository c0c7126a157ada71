// Fuzz target of the file Channels' line reader: each input becomes a file in a private temporary
// directory, is opened for reading on a Channel and read back line by line while the end test says data
// remains. The lines must be exactly those of a reference reading of the bytes (the logical end at 26,
// carriage return and line feed rules, byte 0 dropped), and 5 must come exactly at a line over 32767.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/text.h"
#include "devices/channels.h"
#include "devices/printer.h"
#include "errors/run_time_error.h"
#include "fuzz_support.h"
#include "platform/printer_devices.h"

namespace {

constexpr int16_t kChannel = 7;
constexpr size_t kLongLine = 32760;   // filler length near the line limit
constexpr size_t kRepeatedSize = 40000;

// A machine without printers: the line reader never reaches one.
class NoPrinters : public PrinterPlatform {
 public:
  std::unique_ptr<PrinterDevice> OpenPort(int) override { return nullptr; }
};

// The private directory of this run and the one file the inputs are written to; removed at exit.
class InputFile {
 public:
  InputFile() {
    std::string pattern = "/tmp/numora_fuzz_XXXXXX";
    Require(mkdtemp(pattern.data()) != nullptr, "a private temporary directory can be made");
    directory_ = pattern;
    path_ = directory_ + "/input.txt";
  }
  ~InputFile() {
    unlink(path_.c_str());
    rmdir(directory_.c_str());
  }
  // Replaces the file's contents with bytes.
  void Write(const std::string& bytes) {
    int descriptor = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Require(descriptor >= 0, "the input file opens");
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t written = write(descriptor, bytes.data() + done, bytes.size() - done);
      Require(written > 0, "the input file takes every byte");
      done += static_cast<size_t>(written);
    }
    Require(close(descriptor) == 0, "the input file closes");
  }
  const std::string& path() const { return path_; }

 private:
  std::string directory_;
  std::string path_;
};

// The lines a reader must give for bytes, and whether the last one is too long (error 5 there).
struct ReferenceLines {
  std::vector<Text> lines;
  bool too_long = false;
};

// Reads bytes as the line reader's rules say: data up to the first 26; a 13 ends a line (and takes a 10
// right after it) unless it follows one or more 10s; 0 is dropped; a line holds at most 32767 characters.
ReferenceLines ReadReference(const std::string& bytes) {
  ReferenceLines reference;
  const std::string data = bytes.substr(0, bytes.find('\x1a'));
  size_t pos = 0;
  while (pos < data.size()) {
    Text line;
    bool after_line_feed = false;
    while (pos < data.size()) {
      char byte = data[pos++];
      if (byte == '\r' && !after_line_feed) {
        if (pos < data.size() && data[pos] == '\n') ++pos;
        break;
      }
      after_line_feed = byte == '\n';
      if (byte == '\0') continue;
      if (line.size() == static_cast<size_t>(kMaxTextLength)) {
        reference.too_long = true;
        return reference;
      }
      line.push_back(byte);
    }
    reference.lines.push_back(line);
  }
  return reference;
}

// The file's bytes for an input: its first byte picks plain bytes (13 times in 16, as long files read
// slowly), a long filler line in front or behind, or the bytes repeated past the line limit.
std::string FileBytes(FuzzInput& input) {
  uint8_t mode = input.Byte();
  std::string rest = input.Rest();
  std::string filler(kLongLine + (mode >> 4), static_cast<char>('a' + (mode >> 7)));
  switch (mode & 15) {
    case 1:
      return filler + rest;
    case 2:
      return rest + filler;
    case 3: {
      std::string repeated;
      while (!rest.empty() && repeated.size() < kRepeatedSize) repeated += rest;
      return repeated;
    }
    default:
      return rest;
  }
}

// Checks a line read back: within the limit, no byte 0, nothing of or behind a 26.
void CheckLine(const Text& line) {
  Require(line.size() <= static_cast<size_t>(kMaxTextLength), "a line holds at most 32767 characters");
  Require(line.find('\0') == Text::npos, "a line holds no byte 0");
  Require(line.find('\x1a') == Text::npos, "a line holds no byte 26");
}

// After the last line: the end test stays true and a further read is 62 with the target unchanged.
void CheckEndOfData(Channels& channels) {
  Require(channels.AtEndOfChannel(kChannel) == -1, "the end test stays true at the end");
  Text target = "kept";
  try {
    channels.ReadLineFromChannel(kChannel, target);
    Require(false, "a read at the end of the data raises");
  } catch (const RunTimeError& error) {
    Require(ErrorNumberOf(error) == kInputPastEndOfFile, "a read at the end of the data is 62");
  }
  Require(target == "kept", "a read at the end leaves the target as it was");
}

// Reads the file back on a Channel while the end test says data remains, comparing every line.
void ReadBack(const std::string& path, const ReferenceLines& reference, bool test_twice) {
  NoPrinters platform;
  PrinterPorts printer(platform);
  Channels channels(printer);
  channels.OpenChannel(path, kChannel, OpenMode::kInput);
  size_t count = 0;
  bool raised_too_long = false;
  while (!raised_too_long && channels.AtEndOfChannel(kChannel) != -1) {
    if (test_twice) Require(channels.AtEndOfChannel(kChannel) == 0, "the end test takes no byte");
    Text line;
    try {
      channels.ReadLineFromChannel(kChannel, line);
    } catch (const RunTimeError& error) {
      Require(ErrorNumberOf(error) == kIllegalFunctionCall, "a line read with data left raises only 5");
      raised_too_long = true;
      continue;
    }
    CheckLine(line);
    Require(count < reference.lines.size(), "no more lines come than the data holds");
    Require(line == reference.lines[count], "each line is cut as the line rules say");
    ++count;
  }
  Require(raised_too_long == reference.too_long, "5 comes exactly at a line over 32767 characters");
  Require(count == reference.lines.size(), "every line before the end or the long line is read");
  if (!raised_too_long) CheckEndOfData(channels);
  channels.CloseChannels({});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static InputFile file;
  FuzzInput input(data, size);
  bool test_twice = size > 0 && (data[0] & 0x40) != 0;
  std::string bytes = FileBytes(input);
  file.Write(bytes);
  ReadBack(file.path(), ReadReference(bytes), test_twice);
  return 0;
}
