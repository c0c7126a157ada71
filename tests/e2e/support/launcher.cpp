// Starting the built program with the streams, terminal, environment and limits a test asks for, talking to it
// while it runs, and cleaning up after it.
#include "support/launcher.h"

#include <fcntl.h>
#include <stdlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

#include "common/pseudo_terminal.h"
#include "support/fake_time_files.h"

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kFakeTimeLibrary[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
constexpr std::chrono::milliseconds kSlice{50};

ProgramUnderTest& ProgramSetting() {
#ifdef NUMORA_EMULATOR
  // A program for another CPU, started by its emulator (qemu-user) with the run's arguments after it.
  static ProgramUnderTest program{{NUMORA_EMULATOR, NUMORA_BINARY}, {}};
#else
  static ProgramUnderTest program{{NUMORA_BINARY}, {}};
#endif
  return program;
}

// The variables the launcher gives: the zone, the program's own, the frozen clock and the terminal's kind.
// A statically linked program reads FAKETIME itself (its test twin's wrapped clock); it gets no
// LD_PRELOAD, which it could not use and would only hand on to the commands it starts (lp), leaving
// libfaketime's files of those in /dev/shm.
std::vector<std::pair<std::string, std::string>> LauncherVariables(const LaunchOptions& options) {
  std::vector<std::pair<std::string, std::string>> set = {{"TZ", "UTC"}};
  set.insert(set.end(), CurrentProgram().environment.begin(), CurrentProgram().environment.end());
  if (!options.frozen_time.empty() && NUMORA_STATIC_PROGRAM) {
    set.emplace_back("FAKETIME", options.frozen_time);
  } else if (!options.frozen_time.empty() && access(kFakeTimeLibrary, R_OK) == 0) {
    set.insert(set.end(), {{"LD_PRELOAD", kFakeTimeLibrary},
                           {"FAKETIME", options.frozen_time},
                           {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
                           // no shared memory in /dev/shm; a libfaketime that does not know the setting
                           // makes it, and Reap removes it
                           {"FAKETIME_DISABLE_SHM", "1"},
                           {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
  }
  if (options.terminal) {
    if (!options.terminal->term.empty()) set.emplace_back("TERM", options.terminal->term);
    if (options.terminal->colorterm) set.emplace_back("COLORTERM", *options.terminal->colorterm);
  }
  return set;
}

// The program's environment: the test's own (unless a clean one is asked for) without NO_COLOR, then the
// launcher's variables and the options' ones, a later one of a name replacing an earlier one.
std::vector<std::string> ChildEnvironment(const LaunchOptions& options) {
  std::vector<std::pair<std::string, std::string>> set = LauncherVariables(options);
  for (const auto& variable : options.environment) {
    std::erase_if(set, [&](const auto& earlier) { return earlier.first == variable.first; });
    set.push_back(variable);
  }
  auto overridden = [&](std::string_view entry) {
    if (entry.starts_with("NO_COLOR=")) return true;
    for (const auto& [name, value] : set) {
      if (entry.starts_with(name + "=")) return true;
    }
    return false;
  };
  std::vector<std::string> entries;
  for (char** entry = environ; !options.clean_environment && *entry != nullptr; ++entry) {
    if (!overridden(*entry)) entries.emplace_back(*entry);
  }
  for (const auto& [name, value] : set) entries.push_back(name + "=" + value);
  return entries;
}

// Moves descriptor from onto target (or closes target when from is -1). Async-signal-safe.
void Place(int from, int target) {
  if (from < 0) {
    close(target);
  } else if (from != target) {
    dup2(from, target);
  } else {
    fcntl(target, F_SETFD, 0);
  }
}

// The child between fork and exec: only system calls, so that a fork from a test thread is safe.
[[noreturn]] void RunChild(const LaunchOptions& options, char* const* argv, char* const* envp, int in, int out,
                           int error, int terminal) {
  const char* program = argv[0];
  if (terminal >= 0) {
    setsid();
    ioctl(terminal, TIOCSCTTY, 0);
    if (options.input != InputKind::kFile) in = terminal;
    if (options.output != OutputKind::kFile) out = terminal;
  }
  // Descriptors 0 to 2 are placed in order; the sources were made above 2 by the parent.
  Place(in, 0);
  Place(out, 1);
  if (error < 0) error = terminal >= 0 ? terminal : 2;
  Place(options.close_stderr ? -1 : error, 2);
  if (chdir(options.directory.c_str()) != 0) _exit(127);
  if (options.file_size_limit) {
    rlimit limit{*options.file_size_limit, *options.file_size_limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
  }
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int signal_number : {SIGPIPE, SIGXFSZ, SIGHUP, SIGINT, SIGTERM, SIGCHLD}) {
    sigaction(signal_number, &defaults, nullptr);
  }
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  if (options.hangup_ignored) sigaction(SIGHUP, &ignored, nullptr);
  if (options.child_signal_ignored) sigaction(SIGCHLD, &ignored, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(program, argv, envp);
  _exit(127);
}

// A descriptor above 2 with close-on-exec, so that it never lands on a standard stream by accident.
int HighDescriptor(int fd) {
  if (fd < 0) return fd;
  if (fd > 2) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
  }
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

// The descriptor that stands for the output kind in the child, or -1 for a closed one.
int OutputSource(const LaunchOptions& options, int pipe_end) {
  switch (options.output) {
    case OutputKind::kPipe: return pipe_end;
    case OutputKind::kClosed: return -1;
    case OutputKind::kFull: return HighDescriptor(open("/dev/full", O_WRONLY | O_CLOEXEC));
    case OutputKind::kReadOnly: return HighDescriptor(open("/dev/null", O_RDONLY | O_CLOEXEC));
    case OutputKind::kFile:
      return HighDescriptor(open(options.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  }
  return -1;
}

}  // namespace

void SetProgramUnderTest(ProgramUnderTest program) { ProgramSetting() = std::move(program); }

const ProgramUnderTest& CurrentProgram() { return ProgramSetting(); }

std::string MakeRunDirectory() {
  char name[] = "/tmp/numora-e2e-XXXXXX";
  return mkdtemp(name) != nullptr ? name : "";
}

void RemoveDirectory(const std::string& directory) {
  std::error_code ignored;
  if (directory.empty()) return;
  std::filesystem::permissions(directory, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(directory, ignored);
}

ProgramProcess::ProgramProcess(const LaunchOptions& options)
    : directory_(options.directory),
      terminal_(options.terminal.has_value()),
      frozen_clock_(!options.frozen_time.empty()) {
  signal(SIGPIPE, SIG_IGN);  // a program that has gone makes the test's writes fail, not end the test
  std::vector<std::string> environment = ChildEnvironment(options);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> words = options.other_command.empty() ? CurrentProgram().command : options.other_command;
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int child_in = -1, child_out = -1, child_terminal = -1;
  int child_error = -1;
  if (!options.stderr_path.empty()) {
    child_error = HighDescriptor(open(options.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  }
  if (terminal_) {
    PseudoTerminal pair(true, options.terminal->rows, options.terminal->columns);
    if (!pair.ok()) return;
    int master = HighDescriptor(pair.TakeMaster());
    child_terminal = HighDescriptor(pair.TakeSlave());
    tcgetattr(child_terminal, &terminal_modes_at_start_);
    if (options.hold_terminal) held_terminal_fd_ = fcntl(child_terminal, F_DUPFD_CLOEXEC, 3);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    input_fd_ = output_fd_ = master;
    if (options.output == OutputKind::kFile) child_out = OutputSource(options, -1);
    if (options.input == InputKind::kFile) {
      child_in = HighDescriptor(open(options.input_file.c_str(), O_RDONLY | O_CLOEXEC));
    }
  } else {
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (options.input == InputKind::kPipe) {
      if (pipe2(in, O_CLOEXEC) != 0) return;
      child_in = HighDescriptor(in[0]);
      input_fd_ = HighDescriptor(in[1]);
      if (options.input_non_blocking) fcntl(child_in, F_SETFL, fcntl(child_in, F_GETFL) | O_NONBLOCK);
    } else if (options.input == InputKind::kFile) {
      child_in = HighDescriptor(open(options.input_file.c_str(), O_RDONLY | O_CLOEXEC));
    }
    if (options.output == OutputKind::kPipe) {
      if (pipe2(out, O_CLOEXEC) != 0) return;
      output_fd_ = HighDescriptor(out[0]);
      out[1] = HighDescriptor(out[1]);
    } else {
      output_ended_ = true;
    }
    child_out = OutputSource(options, out[1]);
  }
  pid_ = fork();
  if (pid_ == 0) RunChild(options, argv.data(), envp.data(), child_in, child_out, child_error, child_terminal);
  for (int fd : {child_in, child_out, child_error, child_terminal}) {
    if (fd >= 0) close(fd);
  }
}

ProgramProcess::~ProgramProcess() {
  Kill();
  if (input_fd_ >= 0 && input_fd_ != output_fd_) close(input_fd_);
  if (output_fd_ >= 0) close(output_fd_);
  if (held_terminal_fd_ >= 0) close(held_terminal_fd_);
}

void ProgramProcess::Kill() {
  if (pid_ <= 0 || exited_) return;
  kill(pid_, SIGKILL);
  Reap(true);
}

bool ProgramProcess::Send(std::string_view bytes) {
  while (!bytes.empty() && input_fd_ >= 0) {
    pollfd fds[2] = {{input_fd_, POLLOUT, 0}, {output_fd_, POLLIN, 0}};
    int count = (output_fd_ >= 0 && output_fd_ != input_fd_ && !output_ended_) ? 2 : 1;
    if (poll(fds, count, static_cast<int>(kSlice.count())) < 0 && errno != EINTR) return false;
    if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) Collect(std::chrono::milliseconds(0));
    if (fds[0].revents & (POLLERR | POLLNVAL)) return false;
    if (fds[0].revents & POLLOUT) {
      ssize_t written = write(input_fd_, bytes.data(), bytes.size());
      if (written < 0 && errno != EINTR && errno != EAGAIN) return false;
      if (written > 0) bytes.remove_prefix(static_cast<size_t>(written));
    }
    if (terminal_) Collect(std::chrono::milliseconds(0));  // keep the terminal's output moving
    Reap(false);
    if (exited_ && !terminal_) return bytes.empty();
  }
  return bytes.empty();
}

void ProgramProcess::CloseInput() {
  if (terminal_ || input_fd_ < 0) return;
  close(input_fd_);
  input_fd_ = -1;
}

bool ProgramProcess::Collect(std::chrono::milliseconds wait) {
  if (output_fd_ < 0 || output_ended_) return false;
  pollfd entry{output_fd_, POLLIN, 0};
  int ready = poll(&entry, 1, static_cast<int>(wait.count()));
  if (ready <= 0) return true;
  char buffer[65536];
  ssize_t got = read(output_fd_, buffer, sizeof buffer);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (got <= 0) {
    output_ended_ = true;  // the end of the pipe, or EIO once the terminal's last user has gone
    return false;
  }
  output_.append(buffer, static_cast<size_t>(got));
  return true;
}

bool ProgramProcess::WaitForOutput(std::string_view text, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (output_.find(text) == std::string::npos) {
    if (Clock::now() >= deadline || !Collect(kSlice)) return output_.find(text) != std::string::npos;
  }
  return true;
}

void ProgramProcess::CloseOutput() {
  if (terminal_ || output_fd_ < 0) return;
  close(output_fd_);
  output_fd_ = -1;
  output_ended_ = true;
}

void ProgramProcess::CloseTerminal() {
  if (!terminal_ || output_fd_ < 0) return;
  close(output_fd_);
  input_fd_ = output_fd_ = -1;
  output_ended_ = true;
}

void ProgramProcess::Reap(bool block) {
  if (pid_ <= 0 || exited_) return;
  pid_t got;
  do {
    got = wait4(pid_, &status_, block ? 0 : WNOHANG, &usage_);
  } while (got < 0 && errno == EINTR);
  if (got != pid_) return;
  exited_ = true;
  if (frozen_clock_) RemoveFakeTimeFiles(pid_);
}

bool ProgramProcess::WaitForExit(std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (!exited_ && Clock::now() < deadline) {
    if (!Collect(kSlice) || output_ended_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Reap(false);
  }
  // What it wrote last is still in the pipe (or the terminal) once it has gone.
  while (exited_ && Collect(std::chrono::milliseconds(0)) && !output_ended_) {
    pollfd entry{output_fd_, POLLIN, 0};
    if (poll(&entry, 1, 0) <= 0) break;
  }
  return exited_;
}

bool ProgramProcess::ResizeTerminal(int rows, int columns) {
  if (!terminal_ || output_fd_ < 0) return false;
  winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
  return ioctl(output_fd_, TIOCSWINSZ, &size) == 0;
}

std::string ProgramProcess::TerminalInputLeft() {
  std::string left;
  if (held_terminal_fd_ < 0) return left;
  // Non-canonical, so that bytes without a line end can be read too; nothing is waited for.
  termios modes{};
  if (tcgetattr(held_terminal_fd_, &modes) != 0) return left;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  if (tcsetattr(held_terminal_fd_, TCSANOW, &modes) != 0) return left;
  char buffer[4096];
  ssize_t got;
  while ((got = read(held_terminal_fd_, buffer, sizeof buffer)) > 0) left.append(buffer, static_cast<size_t>(got));
  return left;
}

termios ProgramProcess::TerminalModes() const {
  termios modes{};
  if (terminal_ && output_fd_ >= 0) tcgetattr(output_fd_, &modes);
  return modes;
}

int ProgramProcess::exit_code() const { return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

int ProgramProcess::term_signal() const { return exited_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

}  // namespace e2e
