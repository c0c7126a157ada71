// Runs the built program through the launcher on redirected streams: input through a pipe, output collected
// from a pipe; and the run directories, removed when the tests are over.
#include "support/program_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/launcher.h"

namespace {

// Removes every directory the runs made when the tests are over.
class TemporaryDirectories : public ::testing::Environment {
 public:
  void Add(const std::string& path) { made_.push_back(path); }
  void TearDown() override {
    for (const std::string& path : made_) e2e::RemoveDirectory(path);
  }

 private:
  std::vector<std::string> made_;
};

// The environment is registered once, on first use. GoogleTest owns it from then on and deletes
// it, so only a plain pointer is kept here.
TemporaryDirectories& MadeDirectories() {
  static TemporaryDirectories* directories =
      static_cast<TemporaryDirectories*>(::testing::AddGlobalTestEnvironment(new TemporaryDirectories));
  return *directories;
}

}  // namespace

std::string MakeTemporaryDirectory() {
  std::string made = e2e::MakeRunDirectory();
  MadeDirectories().Add(made);
  return made;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream contents;
  // For an empty file this insertion sets the fail state of contents, which does no harm: str()
  // still gives an empty string.
  contents << file.rdbuf();
  return contents.str();
}

bool FileExists(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so a symbolic link counts as existing even when its target is
  // gone.
  return lstat(path.c_str(), &info) == 0;
}

ProgramRun RunWithInput(const std::string& input, const RunOptions& options) {
  ProgramRun run;
  // Only a directory made here is noted for removal; one passed in by the caller stays the
  // caller's to remove.
  run.directory = options.directory.empty() ? MakeTemporaryDirectory() : options.directory;
  e2e::LaunchOptions launch;
  launch.arguments = options.arguments;
  launch.directory = run.directory;
  launch.frozen_time = options.frozen_time;
  launch.child_signal_ignored = options.child_signal_ignored;
  launch.environment.assign(options.environment.begin(), options.environment.end());
  // Standard error gets a directory of its own, so that the run directory shows no file the
  // program did not make.
  std::string errors_directory = options.capture_errors ? MakeTemporaryDirectory() : "";
  if (options.capture_errors) launch.stderr_path = errors_directory + "/stderr";
  e2e::ProgramProcess program(launch);
  program.Send(input);
  // Closing the pipe gives the program its end of input; without it, a program that reads to the
  // end would wait until the timeout.
  program.CloseInput();
  if (!program.WaitForExit(std::chrono::seconds(options.timeout_seconds))) program.Kill();
  run.output = program.output();
  run.exit_code = program.exit_code();
  run.signal = program.term_signal();
  // The file is read only after the wait or the kill, when the program has finished writing to it.
  if (options.capture_errors) run.errors = ReadFile(launch.stderr_path);
  return run;
}
