// Printer ports on Linux: a character device (parallel or USB printer, serial line, pseudo-terminal) or a
// pipe into a print spooler command, written one byte per write() with the driver's conditions mapped.
#include "platform/printer_port.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Default devices of LPT1, LPT2 and LPT3.
constexpr const char* kDefaultDevices[] = {"/dev/lp0", "/dev/lp1", "/dev/lp2"};

// Device majors of the parallel printer driver (lp) and of the USB devices, the USB printer (usblp) among them.
constexpr unsigned int kParallelPrinterMajor = 6;
constexpr unsigned int kUsbMajor = 180;

// The longest single wait for a busy printer, and the pause for drivers that cannot be polled.
constexpr std::chrono::milliseconds kBusyPollSlice{100};
constexpr std::chrono::milliseconds kBusyPause{10};

// Waits until the descriptor may take a byte or the time runs out; true when poll() reported it ready.
bool PollWritable(int fd, std::chrono::milliseconds time) {
  pollfd entry{fd, POLLOUT, 0};
  return poll(&entry, 1, static_cast<int>(time.count())) > 0;
}

// The condition of a printer driver that failed a write with EIO, from the status lines it reports.
PrinterCondition ConditionFromStatus(int fd, bool printer_driver) {
  int status = 0;
  if (!printer_driver || ioctl(fd, LPGETSTATUS, &status) != 0) return PrinterCondition::kWriteFault;
  if (status & LP_POUTPA) return PrinterCondition::kOutOfPaper;
  if (!(status & LP_PSELECD)) return PrinterCondition::kNotReady;
  return PrinterCondition::kWriteFault;
}

// One port on one descriptor; a spooler port also owns the command's process.
class DescriptorDevice : public PrinterDevice {
 public:
  DescriptorDevice(int fd, bool printer_driver, pid_t spooler, std::chrono::milliseconds busy_limit)
      : fd_(fd), printer_driver_(printer_driver), spooler_(spooler), busy_limit_(busy_limit) {}

  // Closes the descriptor; a spooler command then sees the end of its input and is waited for.
  ~DescriptorDevice() override {
    close(fd_);  // a failure of the close is ignored: the port is released either way
    if (spooler_ <= 0) return;
    int status = 0;
    while (waitpid(spooler_, &status, 0) < 0 && errno == EINTR) {
    }
  }

  // Writes the byte, retrying while the printer is busy, up to the busy limit.
  PrinterCondition WriteByte(uint8_t byte) override {
    std::optional<Clock::time_point> busy_since;
    bool ready_but_refused = false;
    for (;;) {
      ssize_t written = spooler_ > 0 ? WriteToPipe(byte) : write(fd_, &byte, 1);
      if (written == 1) return PrinterCondition::kWritten;
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return ConditionOfError(errno);
      Clock::time_point now = Clock::now();
      if (!busy_since) busy_since = now;
      auto left = busy_limit_ - std::chrono::duration_cast<std::chrono::milliseconds>(now - *busy_since);
      if (left <= std::chrono::milliseconds::zero()) return PrinterCondition::kNotReady;
      // A driver that says "ready" and still refuses cannot be polled: pause instead of spinning.
      if (ready_but_refused) std::this_thread::sleep_for(std::min(left, kBusyPause));
      ready_but_refused = PollWritable(fd_, std::min(left, kBusyPollSlice));
    }
  }

 private:
  // Writes to the spooler's pipe so that a command that has ended gives EPIPE and never a SIGPIPE that
  // would end the program: the signal is held back during the write and a SIGPIPE it caused is taken.
  ssize_t WriteToPipe(uint8_t byte) {
    sigset_t pipe_signal, old_mask, pending;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
    sigpending(&pending);
    bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    ssize_t written = write(fd_, &byte, 1);
    int error = errno;
    if (written < 0 && error == EPIPE && !was_pending) {
      timespec no_wait{0, 0};
      while (sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    errno = error;
    return written;
  }

  // The condition of a write that failed with the given errno.
  PrinterCondition ConditionOfError(int error) const {
    switch (error) {
      case ENOSPC: return PrinterCondition::kOutOfPaper;
      case EIO: return ConditionFromStatus(fd_, printer_driver_);
      case ENODEV:
      case ENXIO: return PrinterCondition::kNoUnit;
      default: return PrinterCondition::kOtherFailure;
    }
  }

  int fd_;
  bool printer_driver_;
  pid_t spooler_;
  std::chrono::milliseconds busy_limit_;
};

// True for the parallel (lp) and USB (usblp) printer drivers, which take the LP ioctls.
bool IsPrinterDriver(const struct stat& info) {
  unsigned int driver = major(info.st_rdev);
  return driver == kParallelPrinterMajor || driver == kUsbMajor;
}

// Puts a terminal device in raw mode so that every byte passes unchanged; false when it refuses.
bool MakeTerminalRaw(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return false;
  cfmakeraw(&settings);
  return tcsetattr(fd, TCSANOW, &settings) == 0;
}

// Opens a printer device by path: it must be a character device; it is switched to raw mode.
std::unique_ptr<PrinterDevice> OpenDevicePath(const std::string& path, std::chrono::milliseconds busy_limit) {
  int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  bool usable = fstat(fd, &info) == 0 && S_ISCHR(info.st_mode);
  bool printer_driver = usable && IsPrinterDriver(info);
  if (usable && isatty(fd)) {
    usable = MakeTerminalRaw(fd);
  } else if (printer_driver) {
    // The driver then reports paper, off-line and error conditions at once instead of waiting for ever.
    // A device that refuses it is some other device of the USB major: no printer status to ask then.
    printer_driver = ioctl(fd, LPABORT, 1) == 0;
  }
  if (!usable) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<DescriptorDevice>(fd, printer_driver, 0, busy_limit);
}

// The words of a spooler command line, split on blanks.
std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) break;
    size_t end = std::min(line.find_first_of(" \t", at), line.size());
    words.emplace_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// Starts the command with the pipe's reading end as standard input and /dev/null as standard output and
// error, with the signals the program ignores back at their defaults; 0 and the pid, or an errno.
int SpawnSpooler(const std::vector<std::string>& words, int input, pid_t& pid) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  sigset_t no_mask;
  sigemptyset(&no_mask);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &no_mask);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  int result = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

// Opens a pipe into a spooler command; nullptr when there is no command or it cannot be started.
std::unique_ptr<PrinterDevice> OpenSpooler(std::string_view command_line, std::chrono::milliseconds busy_limit) {
  std::vector<std::string> words = SplitWords(command_line);
  if (words.empty()) return nullptr;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return nullptr;
  pid_t pid = 0;
  int result = SpawnSpooler(words, ends[0], pid);
  close(ends[0]);
  if (result != 0 || fcntl(ends[1], F_SETFL, O_NONBLOCK) != 0) {
    close(ends[1]);
    if (result == 0) {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    return nullptr;
  }
  return std::make_unique<DescriptorDevice>(ends[1], false, pid, busy_limit);
}

}  // namespace

std::unique_ptr<PrinterDevice> OpenPrinterSetting(const std::string& setting, std::chrono::milliseconds busy_limit) {
  if (!setting.empty() && setting.front() == '|') {
    return OpenSpooler(std::string_view(setting).substr(1), busy_limit);
  }
  return OpenDevicePath(setting, busy_limit);
}

std::unique_ptr<PrinterDevice> LinuxPrinterPlatform::OpenPort(int port) {
  if (port < 1 || port > 3) return nullptr;
  std::string variable = "NUMORA_LPT" + std::to_string(port);
  const char* setting = getenv(variable.c_str());
  return OpenPrinterSetting(setting != nullptr ? setting : kDefaultDevices[port - 1], busy_limit_);
}
