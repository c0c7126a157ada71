// Runs the built program on redirected streams: input through a pipe, output collected from a pipe.
#include "support/program_run.h"

#include "support/fake_time_files.h"

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

constexpr char kFakeTimeLibrary[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

[[noreturn]] void StartChild(const RunOptions& options, const std::string& directory, int in, int out) {
  dup2(in, 0);
  dup2(out, 1);
  if (chdir(directory.c_str()) != 0) _exit(127);
  setenv("TZ", "UTC", 1);
  unsetenv("NO_COLOR");
  if (!options.frozen_time.empty()) {
    setenv("LD_PRELOAD", kFakeTimeLibrary, 1);
    // The absolute form stops the clock at that time; the "@" form would let it run on from there.
    setenv("FAKETIME", options.frozen_time.c_str(), 1);
    setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
  }
  for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
  execl(NUMORA_BINARY, NUMORA_BINARY, static_cast<char*>(nullptr));
  _exit(127);
}

// Writes the input and reads the output at the same time, so that neither side blocks the other.
// Gives false when the time ran out before the program closed its output.
bool Exchange(int in, int out, const std::string& input, int timeout_seconds, std::string& output) {
  bool ended = false;
  size_t sent = 0;
  if (input.empty()) {
    close(in);
    in = -1;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd fds[2] = {{out, POLLIN, 0}, {in, POLLOUT, 0}};
    if (poll(fds, in >= 0 ? 2 : 1, 200) < 0 && errno != EINTR) break;
    if (in >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in, input.data() + sent, input.size() - sent);
      if (n > 0) sent += static_cast<size_t>(n);
      if (n < 0 || sent == input.size()) {
        close(in);
        in = -1;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[65536];
      ssize_t n = read(out, buffer, sizeof buffer);
      if (n <= 0) {
        ended = true;
        break;
      }
      output.append(buffer, static_cast<size_t>(n));
    }
  }
  if (in >= 0) close(in);
  return ended;
}

// Removes one entry of a directory being cleared; one that cannot be removed is left, the walk goes on.
int RemoveEntry(const char* entry, const struct stat*, int, FTW*) {
  remove(entry);
  return 0;
}

// Removes every directory the runs made when the tests are over.
class TemporaryDirectories : public ::testing::Environment {
 public:
  void Add(const std::string& path) { made_.push_back(path); }
  void TearDown() override {
    for (const std::string& path : made_) {
      nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
  }

 private:
  std::vector<std::string> made_;
};

TemporaryDirectories& MadeDirectories() {
  static TemporaryDirectories* directories =
      static_cast<TemporaryDirectories*>(::testing::AddGlobalTestEnvironment(new TemporaryDirectories));
  return *directories;
}

}  // namespace

std::string MakeTemporaryDirectory() {
  char name[] = "/tmp/numora-e2e-XXXXXX";
  std::string made = mkdtemp(name);
  MadeDirectories().Add(made);
  return made;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

ProgramRun RunWithInput(const std::string& input, const RunOptions& options) {
  ProgramRun run;
  run.directory = options.directory.empty() ? MakeTemporaryDirectory() : options.directory;
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return run;
  signal(SIGPIPE, SIG_IGN);
  pid_t child = fork();
  if (child == 0) StartChild(options, run.directory, in[0], out[1]);
  close(in[0]);
  close(out[1]);
  bool ended = Exchange(in[1], out[0], input, options.timeout_seconds, run.output);
  close(out[0]);
  if (!ended) kill(child, SIGKILL);
  int status = 0;
  if (waitpid(child, &status, 0) == child) RemoveFakeTimeFiles(child);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}
