// The one way the end-to-end tests start the built program: its standard streams on pipes, files, closed or
// refusing descriptors, or on a fresh pseudo-terminal of a given size and TERM; its environment, working
// directory, frozen clock and limits as options; talking to it while it runs and collecting what it wrote.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

// The frozen clock of the tests: noon local time in TZ=UTC.
inline constexpr char kNoon[] = "2026-01-01 12:00:00";

// The program the launcher starts: the command before the run's own arguments, and variables every run
// gets (before the run's own). By default the built program alone; the Windows build's tests set
// numora.exe under wine here, with the wine prefix's variables.
struct ProgramUnderTest {
  std::vector<std::string> command;
  std::vector<std::pair<std::string, std::string>> environment;
  // Keys go to its terminal once the terminal's echo is off (wine's console turns it off a little after it
  // started; the program itself before its first screen).
  bool keys_after_echo_off = false;
  // Keys go to its terminal one key sequence per write, as typed (wine's console reads an ESC and a
  // letter that come in one read as Alt with the letter, and takes Ctrl-C as a signal).
  bool one_key_per_write = false;
  // A Unix signal (SIGTERM, SIGHUP) reaches it as such (numora.exe under wine is ended by wine instead).
  bool takes_unix_signals = true;
};
void SetProgramUnderTest(ProgramUnderTest program);
const ProgramUnderTest& CurrentProgram();

// A fresh empty directory under /tmp for a run, or "" when none could be made.
std::string MakeRunDirectory();
// Removes a run directory with everything in it, also what the program left without permissions.
void RemoveDirectory(const std::string& directory);

// What the program gets as standard input.
enum class InputKind {
  kPipe,    // a pipe the test writes into (Send, CloseInput)
  kFile,    // a regular file (LaunchOptions::input_file)
  kClosed,  // descriptor 0 closed
};

// What the program gets as standard output.
enum class OutputKind {
  kPipe,      // a pipe the test reads (output(), CloseOutput); on a terminal, the terminal
  kClosed,    // descriptor 1 closed
  kFull,      // /dev/full: every write is refused with "no space"
  kReadOnly,  // /dev/null opened for reading only: every write is refused
  kFile,      // a file made afresh (LaunchOptions::output_file); also with the other streams on a terminal
};

// A pseudo-terminal for the standard streams, as a terminal emulator of that size and kind gives it.
struct TerminalOptions {
  int rows = 25;
  int columns = 80;
  std::string term = "xterm-256color";  // empty: TERM is not set
  std::optional<std::string> colorterm = "truecolor";
};

struct LaunchOptions {
  std::vector<std::string> arguments;  // the command line after the program's name
  // Another program started in the program's place (its command before the arguments), with the same
  // variables: the Windows build's tests start a helper of their own under the same wine prefix and server.
  std::vector<std::string> other_command;
  std::string directory;               // the program's current directory; must exist
  std::string frozen_time = kNoon;     // local time in TZ=UTC through libfaketime; empty for the real clock
  // More variables; each replaces one of the same name that the launcher or the test's environment gives.
  std::vector<std::pair<std::string, std::string>> environment;
  // Start from nothing but the launcher's variables and these, instead of the test's own environment.
  bool clean_environment = false;
  InputKind input = InputKind::kPipe;
  bool input_non_blocking = false;  // the input pipe's O_NONBLOCK set, as another user of it may leave it
  std::string input_file;           // for InputKind::kFile
  OutputKind output = OutputKind::kPipe;
  std::string output_file;  // for OutputKind::kFile
  bool close_stderr = false;
  std::string stderr_path;  // standard error into this file, made afresh (else the test's own, or the terminal)
  std::optional<rlim_t> file_size_limit;  // RLIMIT_FSIZE of the program, in bytes
  // Standard input, output and error on a fresh pseudo-terminal (its controlling terminal); the test holds
  // the master side: Send types, output() collects the terminal bytes, CloseTerminal hangs it up. Standard
  // input from a file (InputKind::kFile) and standard output into one (OutputKind::kFile) leave the terminal.
  std::optional<TerminalOptions> terminal;
  // The test holds the terminal's slave side open as well, as the shell that started the program does: what
  // is left in the terminal's input after the program has ended stays there (TerminalInputLeft). The
  // output then does not end with the program.
  bool hold_terminal = false;
  bool hangup_ignored = false;  // started with SIGHUP ignored, as nohup starts a program
  // Started with SIGCHLD ignored, as some daemons and job runners start a program.
  bool child_signal_ignored = false;
};

// One run of the program. Safe to use from several threads at once: the child runs nothing but system calls
// between fork and exec. Signals are at their defaults in the child, so the program must ignore SIGPIPE and
// SIGXFSZ itself.
class ProgramProcess {
 public:
  explicit ProgramProcess(const LaunchOptions& options);
  ~ProgramProcess();  // kills and reaps a program still running
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& directory() const { return directory_; }

  // Writes the bytes as standard input (or typed keys on the terminal) while collecting output; false when
  // the program stopped reading before all were taken.
  bool Send(std::string_view bytes);
  // Ends standard input.
  void CloseInput();
  // Reads what is there within the wait; false when the output has ended (or is not ours to read).
  bool Collect(std::chrono::milliseconds wait);
  // Collects output until it contains text; false on timeout or when the output ended first.
  bool WaitForOutput(std::string_view text, std::chrono::milliseconds timeout);
  // Stops reading standard output: the program's next writes meet a pipe without a reader.
  void CloseOutput();
  // Closes the master side of the terminal: the program's terminal hangs up.
  void CloseTerminal();
  // Notes the end of the program if it has ended (or waits for it when block).
  void Reap(bool block);
  // Waits for the end, collecting output; false on timeout (the program is then still running).
  bool WaitForExit(std::chrono::milliseconds timeout);
  // Ends a program still running with SIGKILL and reaps it.
  void Kill();

  // The terminal's size changes, as when a user resizes the window (the program gets SIGWINCH).
  bool ResizeTerminal(int rows, int columns);
  // Takes what is left in the terminal's input, unread by the program (hold_terminal), for a shell to read.
  std::string TerminalInputLeft();
  // The terminal's modes as the program found them, and as they are now.
  const termios& terminal_modes_at_start() const { return terminal_modes_at_start_; }
  termios TerminalModes() const;

  const std::string& output() const { return output_; }
  bool output_ended() const { return output_ended_; }
  bool exited() const { return exited_; }
  int exit_code() const;    // -1 unless it exited normally
  int term_signal() const;  // the signal that ended it, or 0
  long peak_rss_kb() const { return usage_.ru_maxrss; }

 private:
  std::string directory_;
  pid_t pid_ = -1;
  int input_fd_ = -1;   // the pipe's writing end, or the terminal's master
  int output_fd_ = -1;  // the pipe's reading end, or the terminal's master
  int held_terminal_fd_ = -1;  // the terminal's slave side, held by the test (hold_terminal)
  bool terminal_ = false;
  bool frozen_clock_ = false;
  bool output_ended_ = false;
  bool exited_ = false;
  int status_ = 0;
  rusage usage_{};
  termios terminal_modes_at_start_{};
  std::string output_;
};

}  // namespace e2e
