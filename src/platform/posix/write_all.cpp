// The write-all loop over write() and poll().
#include "platform/posix/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

// Sends what is left of the block after each partial write; an empty block gives true without a
// write, and false can come after some bytes went out.
bool WriteAll(int fd, std::string_view bytes, int wait_ms) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    // Zero is tested first because such a write does not set errno.
    if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    pollfd ready{fd, POLLOUT, 0};
    int polled = poll(&ready, 1, wait_ms);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0 || (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
  }
  return true;
}
