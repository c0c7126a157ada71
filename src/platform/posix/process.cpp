// Start-up of the process (standard streams and the signals that would end it on a failed write), and
// the commands it starts: spawned without a shell, fed through a pipe, reaped, their error messages kept.
#include "platform/posix/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

extern char** environ;

void PrepareProcess() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) {
      int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd) {
        dup2(opened, fd);
        close(opened);
      }
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // A parent may have left SIGCHLD ignored: a command's end could then never be waited for.
  std::signal(SIGCHLD, SIG_DFL);
}

namespace {

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// A descriptor that is readable once the process has ended, or -1 on a system without one.
int OpenExitDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Spawns the command with input as standard input, /dev/null as standard output and errors as standard
// error, with the signals the program ignores back at their defaults; 0 and the pid, or an errno.
int Spawn(const std::string& program, const std::vector<std::string>& words, int input, int errors, pid_t& pid) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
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
  int result = program.find('/') == std::string::npos
                   ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ)
                   : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

}  // namespace

std::unique_ptr<ChildCommand> ChildCommand::Start(const std::string& program, const std::vector<std::string>& words,
                                                  int& error) {
  int job[2];
  int errors[2];
  if (pipe2(job, O_CLOEXEC) != 0) {
    error = errno;
    return nullptr;
  }
  if (pipe2(errors, O_CLOEXEC) != 0) {
    error = errno;
    close(job[0]);
    close(job[1]);
    return nullptr;
  }
  pid_t pid = 0;
  error = Spawn(program, words, job[0], errors[1], pid);
  close(job[0]);
  close(errors[1]);
  if (error == 0 && (fcntl(job[1], F_SETFL, O_NONBLOCK) != 0 || fcntl(errors[0], F_SETFL, O_NONBLOCK) != 0)) {
    error = errno;
    close(job[1]);  // the command sees the end of its input and ends
    close(errors[0]);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return nullptr;
  }
  if (error != 0) {
    close(job[1]);
    close(errors[0]);
    return nullptr;
  }
  return std::unique_ptr<ChildCommand>(new ChildCommand(pid, job[1], errors[0], OpenExitDescriptor(pid)));
}

ChildCommand::ChildCommand(pid_t pid, int input, int errors, int exit_fd)
    : pid_(pid), input_(input), errors_(errors), exit_fd_(exit_fd) {}

ChildCommand::~ChildCommand() {
  CloseIfOpen(input_);
  CloseIfOpen(errors_);
  CloseIfOpen(exit_fd_);
  Ended();  // reaped when it has ended by now; otherwise it finishes on its own
}

void ChildCommand::CloseInput() { CloseIfOpen(input_); }

size_t ChildCommand::Unread() const {
  // The pipe keeps what was not read, also after its reader has gone, for as long as it is open.
  int count = 0;
  if (input_ < 0 || ioctl(input_, FIONREAD, &count) != 0 || count < 0) return 0;
  return static_cast<size_t>(count);
}

void ChildCommand::TakeErrors() {
  char block[1024];
  while (errors_ >= 0) {
    ssize_t got = read(errors_, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (got <= 0) {
      CloseIfOpen(errors_);  // the command and every process it started have closed it
      return;
    }
    error_tail_.append(block, static_cast<size_t>(got));
    if (error_tail_.size() > kErrorTailBytes) {
      error_tail_.erase(0, error_tail_.size() - kErrorTailBytes);
      tail_cut_ = true;
    }
  }
}

bool ChildCommand::Ended() {
  if (ended_) return true;
  int status = 0;
  pid_t reaped;
  while ((reaped = waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  // ECHILD: the system has reaped it already (SIGCHLD ignored after all), so it has ended, and how is
  // not known.
  const bool reaped_elsewhere = reaped < 0 && errno == ECHILD;
  if (reaped != pid_ && !reaped_elsewhere) return false;
  ended_ = true;
  status_known_ = !reaped_elsewhere;
  status_ = status;
  TakeErrors();
  CloseIfOpen(exit_fd_);
  return true;
}

bool ChildCommand::Succeeded() const {
  return ended_ && status_known_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}

std::string ChildCommand::DescribeEnd() const {
  if (!ended_) return "is still running";
  if (!status_known_) return "ended, and its exit status cannot be known (the system did not keep it to be waited for)";
  if (WIFSIGNALED(status_)) {
    int signal_number = WTERMSIG(status_);
    return "was ended by signal " + std::to_string(signal_number) + " (" + strsignal(signal_number) + ")";
  }
  return "ended with exit status " + std::to_string(WEXITSTATUS(status_));
}

std::vector<std::string> ChildCommand::ErrorLines() const {
  std::vector<std::string> lines;
  std::string line;
  bool first = true;
  auto finish = [&] {
    // A first line cut by the bound of the tail is not shown half.
    if (!(first && tail_cut_) && !line.empty()) lines.push_back(line);
    first = false;
    line.clear();
  };
  for (char c : error_tail_) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte == '\n') {
      finish();
    } else if (byte == '\r') {
      continue;
    } else {
      line += (byte >= 32 && byte < 127) || byte >= 128 || byte == '\t' ? c : '?';
    }
  }
  finish();
  return lines;
}
