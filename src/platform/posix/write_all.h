// Writing a whole block of bytes to a file descriptor: the one loop over write() and poll() that standard
// output, standard error, the terminal session and the display share.
#pragma once

#include <string_view>

#include "platform/console_io.h"

// How long a write waits each time the descriptor cannot take more bytes at once.
constexpr int kWaitForEver = -1;

// Writes all of bytes to fd, retrying interrupted writes and waiting, at most wait_ms each time (or for
// ever), while the descriptor would block. False when the descriptor failed or hung up, or a wait ran out.
// Async-signal-safe: only write and poll.
bool WriteAll(int fd, std::string_view bytes, int wait_ms = kWaitForEver);

// The display's byte sink on a terminal descriptor, which it writes but does not own.
class DescriptorSink : public ByteSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  bool Send(std::string_view bytes) override { return WriteAll(fd_, bytes); }

 private:
  int fd_;
};
