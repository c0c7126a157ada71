// What the fault tests set up around a run of the program: its outcome, directories and private mounts of their
// own, a pseudo-terminal printer that can hang up; and the reference sets of a frozen noon.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/pseudo_terminal.h"
#include "reference/expected_output.h"
#include "support/launcher.h"

namespace faults {

using e2e::InputKind;
using e2e::kNoon;
using e2e::LaunchOptions;
using e2e::MakeRunDirectory;
using e2e::OutputKind;
using e2e::ProgramProcess;
using e2e::RemoveDirectory;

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
  // Closes the master side: the printer's line hangs up.
  void Disconnect() { pair_.CloseMaster(); }
  // The slave's path, empty when no pseudo-terminal could be had.
  const std::string& path() const { return pair_.slave_path(); }

 private:
  PseudoTerminal pair_;
};

// Waits up to time until something exists under path.
bool AppearsWithin(const std::string& path, std::chrono::milliseconds time);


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
