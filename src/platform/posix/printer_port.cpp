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
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/posix/process.h"

namespace {

using std::chrono::milliseconds;

// Default devices of LPT1, LPT2 and LPT3.
constexpr const char* kDefaultDevices[] = {"/dev/lp0", "/dev/lp1", "/dev/lp2"};

// A print queue through its text filter, in a size that fits one manual line across and the manual on one
// page, on Letter and A4 alike; LPT1 without a device is the default queue so.
const std::vector<std::string> kTextQueueWords = {"lp", "-t", "NUMORA", "-o", "cpi=12", "-o", "lpi=8"};

// Device majors of the parallel printer driver (lp) and of the USB devices, the USB printer (usblp) among them.
constexpr unsigned int kParallelPrinterMajor = 6;
constexpr unsigned int kUsbMajor = 180;

// The longest single wait for a busy printer, the pause for drivers that cannot be polled, and the
// interval at which a spooler command is looked at where the system cannot tell when it ends.
constexpr milliseconds kBusyPollSlice{100};
constexpr milliseconds kBusyPause{10};
constexpr milliseconds kExitPollSlice{20};

// A print queue by name, through lp and its text filter, with the options of the default queue.
constexpr std::string_view kQueuePrefix = "queue:";

// Waits up to time (at most until the wait's deadline) for the entries (poll's events) and for the
// keyboard; true when the break was typed.
bool WaitWatching(std::vector<pollfd>& entries, milliseconds time, const PrinterWait& wait, int keyboard_fd) {
  BreakWatch* watch = wait.watch;
  int keyboard = watch != nullptr && watch->Watching() ? keyboard_fd : -1;
  entries.push_back(pollfd{keyboard, POLLIN, 0});
  int ready = poll(entries.data(), entries.size(), static_cast<int>(std::min(time, wait.Left()).count()));
  pollfd keys = entries.back();
  entries.pop_back();
  if (ready < 0) {
    for (pollfd& entry : entries) entry.revents = 0;
    return false;
  }
  return keyboard >= 0 && keys.revents != 0 && watch->BreakTyped();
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
  DeviceFile(int fd, bool printer_driver, std::string label, int keyboard_fd)
      : fd_(fd), printer_driver_(printer_driver), label_(std::move(label)), keyboard_fd_(keyboard_fd) {}
  ~DeviceFile() override { CloseDescriptor(); }

  // Writes the byte, retrying while the printer is busy, until the wait's deadline.
  PrinterCondition WriteByte(uint8_t byte, const PrinterWait& wait) override {
    bool ready_but_refused = false;
    cause_.clear();
    for (;;) {
      ssize_t written = write(fd_, &byte, 1);
      if (written == 1) return PrinterCondition::kWritten;
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return Failure(errno);
      milliseconds left = wait.Left();
      if (left <= milliseconds::zero()) return PrinterCondition::kDeadline;
      // A driver that says "ready" and still refuses cannot be polled: pause instead of spinning.
      if (ready_but_refused) std::this_thread::sleep_for(std::min(left, kBusyPause));
      std::vector<pollfd> entries = {{fd_, POLLOUT, 0}};
      if (WaitWatching(entries, kBusyPollSlice, wait, keyboard_fd_)) return PrinterCondition::kBreak;
      ready_but_refused = (entries[0].revents & POLLOUT) != 0;
    }
  }

  // Closes the descriptor; a failure of the close is ignored: the port is released either way.
  PrinterCondition Close(const PrinterWait&) override {
    CloseDescriptor();
    return PrinterCondition::kWritten;
  }

  std::string Label() const override { return label_; }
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

  void CloseDescriptor() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  int fd_;
  bool printer_driver_;
  std::string label_;
  int keyboard_fd_;
  std::string cause_;
};

// A print spooler command fed through a pipe: one job from the open to the close, whose outcome is the
// command's. Writing and waiting for it at the close make no progress while it takes nothing.
class Spooler : public PrinterDevice {
 public:
  Spooler(std::unique_ptr<ChildCommand> command, std::string label, int keyboard_fd, bool prints_as_pages)
      : command_(std::move(command)), label_(std::move(label)), keyboard_fd_(keyboard_fd),
        prints_as_pages_(prints_as_pages) {}

  // Writes the byte; a full pipe is waited for while the command runs, until the wait's deadline.
  PrinterCondition WriteByte(uint8_t byte, const PrinterWait& wait) override {
    for (;;) {
      ssize_t written = WriteToPipe(byte);
      if (written == 1) return PrinterCondition::kWritten;
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && errno == EPIPE) return StoppedTaking(wait);
      if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        cause_ = label_ + ": " + std::strerror(errno);
        return PrinterCondition::kOtherFailure;
      }
      if (wait.Left() <= milliseconds::zero()) return LeftRunning();
      std::vector<pollfd> entries = {{command_->input_fd(), POLLOUT, 0}};
      if (Await(entries, milliseconds::max(), wait)) return PrinterCondition::kBreak;
    }
  }

  // Ends the job: the command takes what is left in the pipe, sees the end of its input, and is waited
  // for while it hands the job to the spooler. Each byte it takes is progress, given back as such so
  // that the next call waits again.
  PrinterCondition Close(const PrinterWait& wait) override {
    // What is left is looked at while the pipe is open: the pipe cannot tell when it has been emptied.
    while (command_->input_fd() >= 0) {
      size_t unread = command_->Unread();
      if (unread == 0) {
        command_->CloseInput();
        break;
      }
      if (command_->Ended()) return Outcome();
      if (closing_ && unread < unread_) {
        unread_ = unread;
        return PrinterCondition::kProgress;
      }
      closing_ = true;
      unread_ = unread;
      if (wait.Left() <= milliseconds::zero()) return LeftRunning();
      std::vector<pollfd> entries;
      if (Await(entries, kExitPollSlice, wait)) return PrinterCondition::kBreak;
    }
    while (!command_->Ended()) {
      if (wait.Left() <= milliseconds::zero()) return LeftRunning();
      std::vector<pollfd> entries;
      if (Await(entries, milliseconds::max(), wait)) return PrinterCondition::kBreak;
    }
    return Outcome();
  }

  std::string Label() const override { return label_; }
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

  // Waits up to slice (at most until the wait's deadline) for the entries, the command's end and its
  // error messages (which are taken), and the keyboard; true when the break was typed.
  bool Await(std::vector<pollfd>& entries, milliseconds slice, const PrinterWait& wait) {
    if (command_->exit_fd() >= 0) {
      entries.push_back({command_->exit_fd(), POLLIN, 0});
    } else {
      slice = std::min(slice, kExitPollSlice);
    }
    entries.push_back({command_->errors_fd(), POLLIN, 0});
    bool break_typed = WaitWatching(entries, slice, wait, keyboard_fd_);
    command_->TakeErrors();
    return break_typed;
  }

  // The command no longer reads its input: it is given until the deadline to end, for its last words.
  PrinterCondition StoppedTaking(const PrinterWait& wait) {
    while (!command_->Ended()) {
      if (wait.Left() <= milliseconds::zero()) {
        cause_ = ErrorLines() + label_ + ": the command stopped taking the job and is left running";
        return PrinterCondition::kOtherFailure;
      }
      std::vector<pollfd> entries;
      if (Await(entries, milliseconds::max(), wait)) return PrinterCondition::kBreak;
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

  // The deadline passed without progress: the command is left to finish on its own.
  PrinterCondition LeftRunning() {
    cause_ = ErrorLines() + label_ + ": the command is left running, and its job may not have arrived";
    return PrinterCondition::kDeadline;
  }

  // The command's own error messages, each a line that names the port and the command.
  std::string ErrorLines() const {
    std::string lines;
    for (const std::string& line : command_->ErrorLines()) lines += label_ + ": " + line + "\n";
    return lines;
  }

  std::unique_ptr<ChildCommand> command_;
  std::string label_;
  int keyboard_fd_;
  bool prints_as_pages_;
  bool closing_ = false;  // the close has looked at the pipe before
  size_t unread_ = 0;     // what the pipe held then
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
std::unique_ptr<PrinterDevice> OpenDevicePath(const PrinterSetting& setting, int keyboard_fd,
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
  return std::make_unique<DeviceFile>(fd, printer_driver, setting.port_name + " (" + path + ")", keyboard_fd);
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
                                            const std::vector<std::string>& words, int keyboard_fd,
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
  return std::make_unique<Spooler>(std::move(command), setting.port_name + " (" + JoinWords(words) + ")", keyboard_fd,
                                   prints_as_pages);
}

// Starts lp for a print queue (the default one when queue is nullptr) printed through its text filter in a
// size that fits one manual line across and the manual on one page; the line ends after the job's last
// form feed are then held back.
std::unique_ptr<PrinterDevice> StartTextQueue(const PrinterSetting& setting, const std::string* queue,
                                              int keyboard_fd, std::string& cause) {
  std::vector<std::string> words = kTextQueueWords;
  if (queue != nullptr) words.insert(words.begin() + 3, {"-d", *queue});
  std::string lp = FindCommandOnPath(words[0]);
  if (lp.empty()) {
    cause = SettingText(setting) + "there is no lp command on PATH";
    return nullptr;
  }
  return StartSpooler(setting, lp, words, keyboard_fd, true, cause);
}

}  // namespace

std::unique_ptr<PrinterDevice> OpenPrinterSetting(const PrinterSetting& setting, int keyboard_fd, std::string& cause) {
  cause.clear();
  if (!setting.value.empty() && setting.value.front() == '|') {
    std::vector<std::string> words = SplitWords(std::string_view(setting.value).substr(1));
    // A command of the user's own gets every byte: it may be a raw queue.
    return StartSpooler(setting, words.empty() ? std::string() : words[0], words, keyboard_fd, false, cause);
  }
  if (setting.value.rfind(kQueuePrefix, 0) == 0) {
    std::string queue = setting.value.substr(kQueuePrefix.size());
    if (queue.empty()) {
      cause = SettingText(setting) + "no queue named after " + std::string(kQueuePrefix);
      return nullptr;
    }
    return StartTextQueue(setting, &queue, keyboard_fd, cause);
  }
  return OpenDevicePath(setting, keyboard_fd, cause);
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
    if (FindCommandOnPath(kTextQueueWords[0]).empty()) {
      cause_ = SettingText(setting) + std::strerror(missing) + ", and there is no lp command on PATH";
      return nullptr;
    }
    setting.value = "|" + JoinWords(kTextQueueWords);
    return StartTextQueue(setting, nullptr, keyboard_fd_, cause_);
  }
  return OpenPrinterSetting(setting, keyboard_fd_, cause_);
}
