// The process as the program finds it (standard streams made safe to use, the write signals ignored),
// and the commands it starts: a print spooler fed through a pipe, its outcome and its error messages.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Opens /dev/null on any of the three standard streams that is closed (so no file of the program
// takes their numbers), ignores SIGPIPE and SIGXFSZ so that a reader that went away or a file-size
// limit comes back as an error of the write, and sets SIGCHLD to its default so that the commands it
// starts can be waited for.
void PrepareProcess();

// A command started without a shell: its standard input a pipe that the program writes, its standard
// output going nowhere, the last few KB of its standard error kept. Destroying it gives the command up:
// it is neither waited for nor killed, and finishes on its own.
class ChildCommand {
 public:
  // How much of the command's standard error is kept: the end of it.
  static constexpr size_t kErrorTailBytes = 4096;

  // Starts program (searched on PATH when it has no slash) with the words as its arguments (the first
  // the command's name); nullptr and the errno when it cannot be started.
  static std::unique_ptr<ChildCommand> Start(const std::string& program, const std::vector<std::string>& words,
                                             int& error);
  ~ChildCommand();
  ChildCommand(const ChildCommand&) = delete;
  ChildCommand& operator=(const ChildCommand&) = delete;

  // The pipe into the command's standard input (non-blocking), -1 once closed.
  int input_fd() const { return input_; }
  // The command's standard error (non-blocking), -1 once it has ended.
  int errors_fd() const { return errors_; }
  // A descriptor that becomes readable when the command ends, or -1 when the system has none (then the
  // caller looks again after a short while).
  int exit_fd() const { return exit_fd_; }

  // Closes the pipe: the command sees the end of its input.
  void CloseInput();
  // The bytes written into the pipe that the command has not taken (while the pipe is open).
  size_t Unread() const;
  // Keeps what the command has written to its standard error so far.
  void TakeErrors();
  // True once the command has ended (it is then reaped, and its last error messages taken). A command
  // that cannot be waited for (the system reaped it) has ended too, with its exit status unknown.
  bool Ended();
  // True when the command ended with exit status 0 (known to be 0).
  bool Succeeded() const;
  // How it ended, in plain words: "ended with exit status 3", "was ended by signal 9 (Killed)".
  std::string DescribeEnd() const;
  // The kept standard error as lines, without line ends; bytes that are not printable become '?'.
  std::vector<std::string> ErrorLines() const;

 private:
  ChildCommand(pid_t pid, int input, int errors, int exit_fd);

  pid_t pid_;
  int input_;
  int errors_;
  int exit_fd_;
  bool ended_ = false;
  bool status_known_ = true;
  int status_ = 0;
  std::string error_tail_;
  bool tail_cut_ = false;
};
