// Runs of the built program set up to meet trouble: standard streams closed, refusing or going away, a
// file-size limit, a pseudo-terminal that hangs up, private mounts; and the reference sets of a frozen noon.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reference/expected_output.h"

namespace faults {

inline constexpr char kNoon[] = "2026-01-01 12:00:00";

// What the program gets as standard input.
enum class InputKind {
  kPipe,    // a pipe the test writes into (Send, CloseInput)
  kFile,    // a regular file (LaunchOptions::input_file)
  kClosed,  // descriptor 0 closed
};

// What the program gets as standard output.
enum class OutputKind {
  kPipe,      // a pipe the test reads (output(), CloseOutput)
  kClosed,    // descriptor 1 closed
  kFull,      // /dev/full: every write is refused with "no space"
  kReadOnly,  // /dev/null opened for reading only: every write is refused
};

struct LaunchOptions {
  std::string directory;                   // the program's current directory; must exist
  std::string frozen_time = kNoon;         // local time in TZ=UTC; empty for the real clock
  std::vector<std::pair<std::string, std::string>> environment;  // more variables
  InputKind input = InputKind::kPipe;
  bool input_non_blocking = false;         // the input pipe's O_NONBLOCK set, as another user of it may leave it
  std::string input_file;                  // for InputKind::kFile
  OutputKind output = OutputKind::kPipe;
  bool close_stderr = false;
  std::string stderr_path;                 // standard error into this file (made afresh) instead of the test's
  std::vector<std::string> arguments;      // the program's arguments after its name
  std::optional<rlim_t> file_size_limit;   // RLIMIT_FSIZE of the program, in bytes
  // Standard input, output and error on a fresh pseudo-terminal (its controlling terminal); the test holds
  // the master side: Send types, output() collects the terminal bytes, CloseTerminal hangs it up.
  bool on_terminal = false;
  bool hangup_ignored = false;  // started with SIGHUP ignored, as nohup starts a program
};

// One run of the program. Safe to use from several threads at once: the child runs nothing but system calls
// between fork and exec. SIGPIPE and SIGXFSZ are at their defaults in the child, so the program must ignore
// them itself.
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
  // Collects output until it contains text; false on timeout or when the output ended first.
  bool WaitForOutput(std::string_view text, std::chrono::milliseconds timeout);
  // Stops reading standard output: the program's next writes meet a pipe without a reader.
  void CloseOutput();
  // Closes the master side of the terminal: the program's terminal hangs up.
  void CloseTerminal();
  // Waits for the end, collecting output; false on timeout (the program is then still running).
  bool WaitForExit(std::chrono::milliseconds timeout);

  const std::string& output() const { return output_; }
  bool exited() const { return exited_; }
  int exit_code() const;   // -1 unless it exited normally
  int term_signal() const;  // the signal that ended it, or 0
  long peak_rss_kb() const { return usage_.ru_maxrss; }

 private:
  // Reads what is there within the wait; false when the output has ended (or is not ours to read).
  bool Collect(std::chrono::milliseconds wait);
  void Reap(bool block);

  std::string directory_;
  pid_t pid_ = -1;
  int input_fd_ = -1;   // the pipe's writing end, or the terminal's master
  int output_fd_ = -1;  // the pipe's reading end, or the terminal's master
  bool terminal_ = false;
  bool output_ended_ = false;
  bool exited_ = false;
  int status_ = 0;
  rusage usage_{};
  std::string output_;
};

// What a finished run gave.
struct Outcome {
  std::string output;  // standard output, the report's place masked
  bool exited = false;
  int exit_code = -1;
  int signal = 0;
  bool pick_file_left = false;  // lotto.tmp is in the program's directory after the end
};

// Waits up to limit for the end of the program and gives what it wrote and how it ended.
Outcome OutcomeOf(ProgramProcess& program, std::chrono::milliseconds limit);

// Gives a test run directories of its own, and mounts on them, all removed at its end.
class RunDirectories : public testing::Test {
 protected:
  // A fresh empty directory; safe to call from several threads.
  std::string Directory();
  // A tmpfs mounted (flags, data) on a fresh directory, or none where mounting is not permitted.
  std::optional<std::string> MountedDirectory(unsigned long flags, const std::string& data);
  // A fresh tmpfs for a test case, or none, with the case reported as skipped, where mounting is not
  // permitted.
  std::optional<std::string> MountedOrSkipped(const char* case_name, const std::string& data);
  void TearDown() override;

 private:
  std::mutex mutex_;
  std::vector<std::string> directories_;
  std::vector<std::string> mounts_;
};

// A pseudo-terminal standing in for a serial printer; closing its master side takes the line away.
class PtyPrinter {
 public:
  PtyPrinter();
  ~PtyPrinter() { Disconnect(); }
  PtyPrinter(const PtyPrinter&) = delete;
  PtyPrinter& operator=(const PtyPrinter&) = delete;
  // Closes the master side: the printer's line hangs up.
  void Disconnect();
  // The slave's path, empty when no pseudo-terminal could be had.
  const std::string& path() const { return path_; }

 private:
  int master_ = -1;
  std::string path_;
};

// Waits up to time until something exists under path.
bool AppearsWithin(const std::string& path, std::chrono::milliseconds time);

// A fresh empty directory under /tmp; removed (with what is in it) by RemoveDirectory.
std::string MakeRunDirectory();
void RemoveDirectory(const std::string& directory);

// Puts this test process into a mount namespace of its own (once), so that its mounts vanish with it and
// never reach the rest of the machine; false where mounting is not permitted.
bool PrivateMounts();
// Mounts a tmpfs on the directory with the mount flags (MS_RDONLY...) and data ("size=8k"); false if refused.
bool MountTmpfs(const std::string& directory, unsigned long flags, const std::string& data);
// Makes a mounted tmpfs read-only; false if refused.
bool RemountReadOnly(const std::string& directory);
void Unmount(const std::string& directory);

// The sets drawn at the frozen noon by the first pick run with sets.
std::vector<PickSet> NoonSets(int count);

// The output of a first pick run up to its printer answer N.
std::string UpToPrinterAnswer(const std::string& count);

}  // namespace faults
