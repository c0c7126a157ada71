// Standard output as the program writes it: bytes kept and sent to the system's stream in blocks.
#pragma once

#include <string>
#include <string_view>

#include "platform/console_io.h"

// Keeps the bytes written and sends them to the stream in blocks (a block once 64 KiB are kept, the rest at
// Flush). The first block the stream cannot take raises "Device I/O error"; the stream is then lost and
// later output is dropped, so the ending never hangs on it.
class BlockStandardOutput final : public StandardOutput {
 public:
  explicit BlockStandardOutput(OutputStream& stream) : stream_(stream) {}
  void Write(std::string_view bytes) override;
  void Flush() override;
  std::string FailureCause() const override { return failure_cause_; }

 private:
  OutputStream& stream_;
  std::string buffer_;
  bool lost_ = false;
  std::string failure_cause_;  // what the system said when the stream was lost
};
