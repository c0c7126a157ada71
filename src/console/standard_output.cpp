// Standard output in blocks over the system's stream.
#include "console/standard_output.h"

#include <utility>

#include "errors/run_time_error.h"

namespace {
constexpr size_t kOutputBlock = 64 * 1024;
}  // namespace

void BlockStandardOutput::Write(std::string_view bytes) {
  if (lost_) return;
  buffer_.append(bytes);
  // Tested after the append, so one block can exceed 64 KiB: 65,000 bytes kept plus 1,000 new go
  // out as 66,000.
  if (buffer_.size() >= kOutputBlock) Flush();
}

void BlockStandardOutput::Flush() {
  if (lost_ || buffer_.empty()) return;
  std::string cause;
  bool written = stream_.WriteAll(buffer_, cause);
  buffer_.clear();
  if (!written) {
    // State is recorded before RaiseError, which does not return; otherwise the next Flush would
    // try the stream again.
    lost_ = true;
    failure_cause_ = std::move(cause);
    RaiseError(kDeviceIoError);
  }
}
