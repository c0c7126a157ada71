// Writing a whole block of bytes to a file descriptor: the one loop over write() and poll() that standard
// output, standard error, the terminal session and the display share.
#pragma once

#include <string_view>

// How long a write waits each time the descriptor cannot take more bytes at once.
constexpr int kWaitForEver = -1;

// Writes all of bytes to fd, retrying interrupted writes and waiting, at most wait_ms each time (or for
// ever), while the descriptor would block. False when the descriptor failed or hung up, or a wait ran out.
// Async-signal-safe: only write and poll.
bool WriteAll(int fd, std::string_view bytes, int wait_ms = kWaitForEver);
