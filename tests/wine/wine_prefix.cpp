// The run's wine prefix: made, its server started and its LPT1 mapped at the start; the server stopped and
// everything removed at the end.
#include "wine/wine_prefix.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/fault_setup.h"
#include "support/launcher.h"

extern char** environ;

namespace wine {
namespace {

const WinePrefix* current_prefix = nullptr;

// The first of the paths that can be run, or "".
std::string FirstRunnable(std::initializer_list<const char*> paths) {
  for (const char* path : paths) {
    if (access(path, X_OK) == 0) return path;
  }
  return {};
}

}  // namespace

std::string WineLoader() { return FirstRunnable({"/usr/bin/wine", "/usr/lib/wine/wine64", "/usr/bin/wine64"}); }

const WinePrefix& Prefix() { return *current_prefix; }

std::vector<std::pair<std::string, std::string>> WinePrefix::Variables() const {
  std::vector<std::pair<std::string, std::string>> variables = {
      {"WINEPREFIX", prefix_},
      {"WINEDEBUG", "-all"},
      {"WINEDLLOVERRIDES", "mscoree,mshtml,winemenubuilder.exe="},  // no .NET or browser engine, no menus
      {"TMPDIR", directory_},
      {"DISPLAY", ""}};
  // The display numora.exe draws with (NUMORA_CONSOLE=cells: the console's cells), as the test run asks.
  if (const char* choice = std::getenv("NUMORA_CONSOLE")) variables.emplace_back("NUMORA_CONSOLE", choice);
  return variables;
}

// Runs a command with the prefix's variables; what it says goes nowhere (wine's notes on making the prefix).
bool WinePrefix::RunCommand(const std::vector<std::string>& words) const {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  for (const auto& [name, value] : Variables()) entries.push_back(name + "=" + value);
  std::vector<char*> envp, argv;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> copy = words;
  for (std::string& word : copy) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool WinePrefix::RunWine(const std::vector<std::string>& words) const {
  std::vector<std::string> command = {WineLoader()};
  command.insert(command.end(), words.begin(), words.end());
  return RunCommand(command);
}

void WinePrefix::SetUp() {
  current_prefix = this;
  // wineserver opens files for the programs: it must see the mounts the tests make, so it lives in the
  // mount namespace of this test process (where that can be had), made before it starts.
  faults::PrivateMounts();
  char name[] = "/tmp/numora-wine-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  directory_ = name;
  prefix_ = directory_ + "/prefix";
  std::filesystem::create_directory(prefix_);
  ASSERT_TRUE(RunCommand({"wineserver", "-p"})) << "wineserver cannot be started";
  server_started_ = true;
  ASSERT_TRUE(RunWine({"wineboot", "--init"})) << "the wine prefix cannot be made";
  // LPT1 of the prefix writes into a capture file, as a printer cable would carry the bytes.
  lpt1_capture_ = directory_ + "/lpt1";
  std::ofstream(lpt1_capture_).flush();
  std::filesystem::path device = std::filesystem::path(prefix_) / "dosdevices" / "lpt1";
  std::error_code ignored;
  std::filesystem::remove(device, ignored);
  std::filesystem::create_symlink(lpt1_capture_, device);
  std::vector<std::string> command = {WineLoader(), exe_};
  const char* choice = std::getenv("NUMORA_CONSOLE");
  const bool cells = choice != nullptr && std::string(choice) == "cells";
  e2e::SetProgramUnderTest({command, Variables(), true, true, false, cells});
}

void WinePrefix::TearDown() {
  if (server_started_) {
    RunCommand({"wineserver", "-k"});
    RunCommand({"wineserver", "-w"});  // until it has gone
  }
  e2e::RemoveDirectory(directory_);
}

}  // namespace wine
