// A pseudo-terminal pair for the tests: the master side plays the user's terminal emulator or the far end of a
// printer's line; the slave side is the terminal that the program, or the code under test, uses.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

class PseudoTerminal {
 public:
  // Opens a pair. The slave is opened and held too when hold_slave (else only its path is known); rows and
  // columns of 0 leave the kernel's size.
  explicit PseudoTerminal(bool hold_slave = false, int rows = 0, int columns = 0) : hold_slave_(hold_slave) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char path[128];
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, path, sizeof path)) {
      CloseMaster();
      return;
    }
    slave_path_ = path;
    if (hold_slave) slave_ = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (rows > 0 && columns > 0) {
      winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
      ioctl(master_, TIOCSWINSZ, &size);
    }
  }
  ~PseudoTerminal() {
    CloseSlave();
    CloseMaster();
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Whether the pair is there (and the slave held, when it was asked for).
  bool ok() const { return master_ >= 0 && !slave_path_.empty() && (!hold_slave_ || slave_ >= 0); }
  int master() const { return master_; }
  int slave() const { return slave_; }
  const std::string& slave_path() const { return slave_path_; }

  // Closing the master side hangs the line up for whoever has the slave open.
  void CloseMaster() { Close(master_); }
  void CloseSlave() { Close(slave_); }
  // Hands a descriptor over to the caller, who closes it.
  int TakeMaster() { return std::exchange(master_, -1); }
  int TakeSlave() { return std::exchange(slave_, -1); }

  // Reads from the master side until count bytes came or none came for wait_ms.
  std::string Read(size_t count, int wait_ms = 5000) const {
    std::string bytes;
    char buffer[512];
    pollfd entry{master_, POLLIN, 0};
    while (bytes.size() < count && poll(&entry, 1, wait_ms) > 0) {
      ssize_t got = read(master_, buffer, std::min(sizeof buffer, count - bytes.size()));
      if (got <= 0) break;
      bytes.append(buffer, static_cast<size_t>(got));
    }
    return bytes;
  }

 private:
  static void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }

  bool hold_slave_;
  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
};
