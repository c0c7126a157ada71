// Printer ports on Linux: a character device (parallel or USB printer, serial line, pseudo-terminal) or a
// pipe into a print spooler command, written one byte per write() with the driver's conditions mapped;
// every wait on the printer also watches the keyboard for the break.
#include "platform/posix/printer_port.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/posix/process.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Default devices of LPT1, LPT2 and LPT3.
constexpr const char* kDefaultDevices[] = {"/dev/lp0", "/dev/lp1", "/dev/lp2"};

// LPT1 without a device: the default print queue through the text filter, in a size that fits one
// manual line across and the manual on one page, on Letter and A4 alike.
const std::vector<std::string> kDefaultSpoolerWords = {"lp", "-t", "NUMORA", "-o", "cpi=12", "-o", "lpi=8"};

// Device majors of the parallel printer driver (lp) and of the USB devices, the USB printer (usblp) among them.
constexpr unsigned int kParallelPrinterMajor = 6;
constexpr unsigned int kUsbMajor = 180;

// The longest single wait for a busy printer, the pause for drivers that cannot be polled, and the
// interval at which a spooler command is looked at where the system cannot tell when it ends.
constexpr milliseconds kBusyPollSlice{100};
constexpr milliseconds kBusyPause{10};
constexpr milliseconds kExitPollSlice{20};

// Waits up to time for the entries (poll's events) and for the keyboard; true when the break was typed.
bool WaitWatching(std::vector<pollfd>& entries, milliseconds time, const PrinterWaits& waits) {
  BreakWatch* watch = waits.watch;
  int keyboard = watch != nullptr && watch->Watching() ? waits.keyboard_fd : -1;
  entries.push_back(pollfd{keyboard, POLLIN, 0});
  int ready = poll(entries.data(), entries.size(), static_cast<int>(std::max(time, milliseconds::zero()).count()));
  pollfd keys = entries.back();
  entries.pop_back();
  if (ready < 0) {
    for (pollfd& entry : entries) entry.revents = 0;
    return false;
  }
  return keyboard >= 0 && keys.revents != 0 && watch->BreakTyped();
}

// The busy limit in seconds, as the causes name it.
std::string LimitText(milliseconds limit) {
  char text[32];
  std::snprintf(text, sizeof text, "%g seconds", static_cast<double>(limit.count()) / 1000.0);
  return text;
}

// The condition of a printer driver that failed a write with EIO, from the status lines it reports.
PrinterCondition ConditionFromStatus(int fd, bool printer_driver, std::string& what) {
  int status = 0;
  if (!printer_driver || ioctl(fd, LPGETSTATUS, &status) != 0) {
    what = std::strerror(EIO);
    return PrinterCondition::kWriteFault;
  }
  if (status & LP_POUTPA) {
    what = "the printer is out of paper";
    return PrinterCondition::kOutOfPaper;
  }
  if (!(status & LP_PSELECD)) {
    what = "the printer is off-line";
    return PrinterCondition::kNotReady;
  }
  what = "the printer reports an error";
  return PrinterCondition::kWriteFault;
}

// A printer device file on its descriptor.
class DeviceFile : public PrinterDevice {
 public:
  DeviceFile(int fd, bool printer_driver, std::string label, PrinterWaits waits)
      : fd_(fd), printer_driver_(printer_driver), label_(std::move(label)), waits_(waits) {}
  ~DeviceFile() override { DeviceFile::Close(); }

  // Writes the byte, retrying while the printer is busy, up to the busy limit.
  PrinterCondition WriteByte(uint8_t byte) override {
    std::optional<Clock::time_point> busy_since;
    bool ready_but_refused = false;
    for (;;) {
      ssize_t written = write(fd_, &byte, 1);
      if (written == 1) return PrinterCondition::kWritten;
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return Failure(errno);
      Clock::time_point now = Clock::now();
      if (!busy_since) busy_since = now;
      auto left = waits_.busy_limit - std::chrono::duration_cast<milliseconds>(now - *busy_since);
      if (left <= milliseconds::zero()) {
        cause_ = label_ + ": the printer took nothing for " + LimitText(waits_.busy_limit);
        return PrinterCondition::kNotReady;
      }
      // A driver that says "ready" and still refuses cannot be polled: pause instead of spinning.
      if (ready_but_refused) std::this_thread::sleep_for(std::min(left, kBusyPause));
      std::vector<pollfd> entries = {{fd_, POLLOUT, 0}};
      if (WaitWatching(entries, std::min(left, kBusyPollSlice), waits_)) return PrinterCondition::kBreak;
      ready_but_refused = (entries[0].revents & POLLOUT) != 0;
    }
  }

  // Closes the descriptor; a failure of the close is ignored: the port is released either way.
  PrinterCondition Close() override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return PrinterCondition::kWritten;
  }

  std::string FailureCause() const override { return cause_; }

 private:
  // The condition of a write that failed with the given errno, and its cause.
  PrinterCondition Failure(int error) {
    PrinterCondition condition = PrinterCondition::kOtherFailure;
    std::string what = std::strerror(error);
    switch (error) {
      case ENOSPC: condition = PrinterCondition::kOutOfPaper; break;
      case EIO: condition = ConditionFromStatus(fd_, printer_driver_, what); break;
      case ENODEV:
      case ENXIO: condition = PrinterCondition::kNoUnit; break;
      default: break;
    }
    cause_ = label_ + ": " + what;
    return condition;
  }

  int fd_;
  bool printer_driver_;
  std::string label_;
  PrinterWaits waits_;
  std::string cause_;
};

// A print spooler command fed through a pipe: one job from the open to the close, whose outcome is the
// command's. Writing and waiting for it at the close make no progress while it takes nothing.
class Spooler : public PrinterDevice {
 public:
  Spooler(std::unique_ptr<ChildCommand> command, std::string label, PrinterWaits waits, bool prints_as_pages)
      : command_(std::move(command)), label_(std::move(label)), waits_(waits), prints_as_pages_(prints_as_pages) {}

  // Writes the byte; a full pipe is waited for while the command runs, up to the busy limit.
  PrinterCondition WriteByte(uint8_t byte) override {
    std::optional<Clock::time_point> busy_since;
    for (;;) {
      ssize_t written = WriteToPipe(byte);
      if (written == 1) return PrinterCondition::kWritten;
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && errno == EPIPE) return StoppedTaking();
      if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        cause_ = label_ + ": " + std::strerror(errno);
        return PrinterCondition::kOtherFailure;
      }
      Clock::time_point now = Clock::now();
      if (!busy_since) busy_since = now;
      auto left = waits_.busy_limit - std::chrono::duration_cast<milliseconds>(now - *busy_since);
      if (left <= milliseconds::zero()) return TimedOut();
      std::vector<pollfd> entries = {{command_->input_fd(), POLLOUT, 0}};
      if (Await(entries, left)) return PrinterCondition::kBreak;
    }
  }

  // Ends the job: the command takes what is left in the pipe, sees the end of its input, and is waited
  // for while it hands the job to the spooler. Each byte it takes is progress.
  PrinterCondition Close() override {
    size_t unread = command_->Unread();
    progress_at_ = Clock::now();
    // What is left is looked at while the pipe is open: the pipe cannot tell when it has been emptied.
    while (unread > 0 && !command_->Ended()) {
      std::optional<PrinterCondition> waited = AwaitProgress(unread, kExitPollSlice);
      if (waited) return *waited;
    }
    if (command_->Ended() && command_->Unread() > 0) return Outcome();
    command_->CloseInput();
    while (!command_->Ended()) {
      std::optional<PrinterCondition> waited = AwaitProgress(unread, milliseconds::max());
      if (waited) return *waited;
    }
    return Outcome();
  }

  std::string FailureCause() const override { return cause_; }
  bool PrintsAsPages() const override { return prints_as_pages_; }

 private:
  // Writes to the pipe so that a command that has ended gives EPIPE and never a SIGPIPE that would end
  // the program: the signal is held back during the write and a SIGPIPE it caused is taken.
  ssize_t WriteToPipe(uint8_t byte) {
    sigset_t pipe_signal, old_mask, pending;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
    sigpending(&pending);
    bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    ssize_t written = write(command_->input_fd(), &byte, 1);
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

  // One wait of the close, up to slice: what ended the close (the busy limit, the break), or nothing.
  // unread: what was left in the pipe when progress was last seen.
  std::optional<PrinterCondition> AwaitProgress(size_t& unread, milliseconds slice) {
    Clock::time_point now = Clock::now();
    size_t left_over = command_->Unread();
    if (left_over < unread) progress_at_ = now;
    unread = left_over;
    auto left = waits_.busy_limit - std::chrono::duration_cast<milliseconds>(now - progress_at_);
    if (left <= milliseconds::zero()) return TimedOut();
    std::vector<pollfd> entries;
    if (Await(entries, std::min(left, slice))) return PrinterCondition::kBreak;
    return std::nullopt;
  }

  // Waits for the entries, the command's end and its error messages (which are taken), and the keyboard;
  // true when the break was typed.
  bool Await(std::vector<pollfd>& entries, milliseconds left) {
    milliseconds slice = left;
    if (command_->exit_fd() >= 0) {
      entries.push_back({command_->exit_fd(), POLLIN, 0});
    } else {
      slice = std::min(slice, kExitPollSlice);
    }
    entries.push_back({command_->errors_fd(), POLLIN, 0});
    bool break_typed = WaitWatching(entries, slice, waits_);
    command_->TakeErrors();
    return break_typed;
  }

  // The command no longer reads its input: it is given the busy limit to end, for its last words.
  PrinterCondition StoppedTaking() {
    Clock::time_point since = Clock::now();
    while (!command_->Ended()) {
      auto left = waits_.busy_limit - std::chrono::duration_cast<milliseconds>(Clock::now() - since);
      if (left <= milliseconds::zero()) {
        cause_ = ErrorLines() + label_ + ": the command stopped taking the job and is left running";
        return PrinterCondition::kOtherFailure;
      }
      std::vector<pollfd> entries;
      if (Await(entries, left)) return PrinterCondition::kBreak;
    }
    return Outcome();
  }

  // The command has ended: the job was taken when it took every byte and ended with exit status 0.
  PrinterCondition Outcome() {
    if (command_->Succeeded() && command_->Unread() == 0 && command_->input_fd() < 0) {
      return PrinterCondition::kWritten;
    }
    cause_ = ErrorLines();
    if (command_->Succeeded()) {
      cause_ += label_ + ": the command ended before it took the whole job";
    } else {
      cause_ += label_ + ": the command " + command_->DescribeEnd();
    }
    return PrinterCondition::kOtherFailure;
  }

  // No progress for the busy limit: the command is left to finish on its own.
  PrinterCondition TimedOut() {
    cause_ = ErrorLines() + label_ + ": no progress for " + LimitText(waits_.busy_limit) +
             "; the command is left running, and its job may not have arrived";
    return PrinterCondition::kNotReady;
  }

  // The command's own error messages, each a line that names the port and the command.
  std::string ErrorLines() const {
    std::string lines;
    for (const std::string& line : command_->ErrorLines()) lines += label_ + ": " + line + "\n";
    return lines;
  }

  std::unique_ptr<ChildCommand> command_;
  std::string label_;
  PrinterWaits waits_;
  bool prints_as_pages_;
  Clock::time_point progress_at_;
  std::string cause_;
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

// The start of a cause about a setting: "LPT1 is /dev/lp0 (NUMORA_LPT1): ".
std::string SettingText(const PrinterSetting& setting) {
  std::string value = setting.value.empty() ? "\"\"" : setting.value;
  return setting.port_name + " is " + value + " (" + setting.origin + "): ";
}

// Opens a printer device by path: it must be a character device; it is switched to raw mode.
std::unique_ptr<PrinterDevice> OpenDevicePath(const PrinterSetting& setting, const PrinterWaits& waits,
                                              std::string& cause) {
  const std::string& path = setting.value;
  int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    cause = SettingText(setting) + std::strerror(errno);
    return nullptr;
  }
  struct stat info {};
  bool usable = fstat(fd, &info) == 0 && S_ISCHR(info.st_mode);
  if (!usable) cause = SettingText(setting) + "not a printer device (not a character device)";
  bool printer_driver = usable && IsPrinterDriver(info);
  if (usable && isatty(fd)) {
    usable = MakeTerminalRaw(fd);
    if (!usable) cause = SettingText(setting) + "cannot pass bytes unchanged: " + std::strerror(errno);
  } else if (printer_driver) {
    // The driver then reports paper, off-line and error conditions at once instead of waiting for ever.
    // A device that refuses it is some other device of the USB major: no printer status to ask then.
    printer_driver = ioctl(fd, LPABORT, 1) == 0;
  }
  if (!usable) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<DeviceFile>(fd, printer_driver, setting.port_name + " (" + path + ")", waits);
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

// The command line as the causes show it: the words with one blank between them.
std::string JoinWords(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
  return line;
}

// Starts a spooler command (program: its path, or a name searched on PATH) fed through a pipe;
// prints_as_pages: the command is the program's own text filter queue.
std::unique_ptr<PrinterDevice> StartSpooler(const PrinterSetting& setting, const std::string& program,
                                            const std::vector<std::string>& words, const PrinterWaits& waits,
                                            bool prints_as_pages, std::string& cause) {
  if (words.empty()) {
    cause = SettingText(setting) + "no command after the |";
    return nullptr;
  }
  int error = 0;
  std::unique_ptr<ChildCommand> command = ChildCommand::Start(program, words, error);
  if (!command) {
    cause = SettingText(setting) + "cannot start " + words[0] + ": " + std::strerror(error);
    return nullptr;
  }
  return std::make_unique<Spooler>(std::move(command), setting.port_name + " (" + JoinWords(words) + ")", waits,
                                   prints_as_pages);
}

}  // namespace

std::unique_ptr<PrinterDevice> OpenPrinterSetting(const PrinterSetting& setting, const PrinterWaits& waits,
                                                  std::string& cause) {
  cause.clear();
  if (!setting.value.empty() && setting.value.front() == '|') {
    std::vector<std::string> words = SplitWords(std::string_view(setting.value).substr(1));
    // A command of the user's own gets every byte: it may be a raw queue.
    return StartSpooler(setting, words.empty() ? std::string() : words[0], words, waits, false, cause);
  }
  return OpenDevicePath(setting, waits, cause);
}

std::string FindCommandOnPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  std::string search;
  if (const char* path = getenv("PATH")) {
    search = path;
  } else {
    size_t size = confstr(_CS_PATH, nullptr, 0);
    search.resize(size);
    if (size > 0) confstr(_CS_PATH, search.data(), size);
    search.resize(size > 0 ? size - 1 : 0);
  }
  size_t at = 0;
  while (at <= search.size()) {
    size_t end = std::min(search.find(':', at), search.size());
    std::string directory = search.substr(at, end - at);
    at = end + 1;
    if (directory.empty()) continue;  // an empty entry would be the current directory: never taken
    std::string candidate = directory + "/" + name;
    struct stat info {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

std::unique_ptr<PrinterDevice> LinuxPrinterPlatform::OpenPort(int port) {
  cause_.clear();
  if (port < 1 || port > 3) return nullptr;
  PrinterSetting setting;
  setting.port_name = "LPT" + std::to_string(port);
  std::string variable = "NUMORA_" + setting.port_name;
  const char* value = getenv(variable.c_str());
  setting.origin = value != nullptr ? variable : variable + " not set";
  setting.value = value != nullptr ? value : kDefaultDevices[port - 1];
  struct stat info {};
  if (port == 1 && value == nullptr && stat(setting.value.c_str(), &info) != 0) {
    int missing = errno;
    std::string lp = FindCommandOnPath(kDefaultSpoolerWords[0]);
    if (lp.empty()) {
      cause_ = SettingText(setting) + std::strerror(missing) + ", and there is no lp command on PATH";
      return nullptr;
    }
    setting.value = "|" + JoinWords(kDefaultSpoolerWords);
    return StartSpooler(setting, lp, kDefaultSpoolerWords, waits_, true, cause_);
  }
  return OpenPrinterSetting(setting, waits_, cause_);
}
