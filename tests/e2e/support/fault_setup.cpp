// The outcome of a run, directories and private mounts of a test, and a pseudo-terminal printer.
#include "support/fault_setup.h"

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <thread>

namespace faults {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// The wait comes first because it also collects the output read below. On timeout the program is
// left running, with exit code -1 and signal 0.
Outcome OutcomeOf(ProgramProcess& program, std::chrono::milliseconds limit) {
  bool exited = program.WaitForExit(limit);
  struct stat status {};
  // lstat does not follow links, so even a dangling symbolic link counts as a file left behind.
  bool pick_file_left = lstat((program.directory() + "/lotto.tmp").c_str(), &status) == 0;
  return {MaskPlace(program.output()), exited, program.exit_code(), program.term_signal(), pick_file_left};
}

std::string RunDirectories::Directory() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The lock covers the copy returned too, since a push from another thread may reallocate the
  // vector.
  directories_.push_back(MakeRunDirectory());
  return directories_.back();
}

std::optional<std::string> RunDirectories::MountedOrSkipped(const char* case_name, const std::string& data) {
  std::optional<std::string> mounted = MountedDirectory(0, data);
  if (!mounted) std::cout << "[ SKIPPED  ] " << case_name << ": mounting a tmpfs is not permitted here\n";
  return mounted;
}

std::optional<std::string> RunDirectories::MountedDirectory(unsigned long flags, const std::string& data) {
  std::string directory = Directory();
  if (!MountTmpfs(directory, flags, data)) return std::nullopt;
  // Taken only now: Directory() locks the same non-recursive mutex itself. A directory whose mount
  // failed is still removed at the end.
  std::lock_guard<std::mutex> lock(mutex_);
  mounts_.push_back(directory);
  return directory;
}

void RunDirectories::TearDown() {
  // Mounts go first, because a directory that is still a mount point cannot be removed.
  for (const std::string& mount : mounts_) Unmount(mount);
  for (const std::string& directory : directories_) RemoveDirectory(directory);
}

bool AppearsWithin(const std::string& path, std::chrono::milliseconds time) {
  auto deadline = Clock::now() + time;
  struct stat status {};
  while (lstat(path.c_str(), &status) != 0) {
    // The path is tested before the deadline, so a time of zero still gives one check.
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool PrivateMounts() {
  // A static initializer runs once, even with concurrent callers, and a refusal is remembered as
  // well.
  static const bool available = [] {
    if (unshare(CLONE_NEWNS) != 0) return false;
    // A new namespace can inherit shared propagation; without this recursive change, later mounts
    // could spread back to the original one.
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }();
  return available;
}

bool MountTmpfs(const std::string& directory, unsigned long flags, const std::string& data) {
  if (!PrivateMounts()) return false;
  return mount("tmpfs", directory.c_str(), "tmpfs", flags, data.c_str()) == 0;
}

bool RemountReadOnly(const std::string& directory) {
  return mount(nullptr, directory.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// MNT_DETACH takes the mount out of the tree at once, even while something still uses it.
void Unmount(const std::string& directory) { umount2(directory.c_str(), MNT_DETACH); }

// Noon is 12 * 3600 * 100 = 4,320,000 hundredths since midnight.
std::vector<PickSet> NoonSets(int count) { return DrawPickRun(count, HundredthsOfDay(kNoon)).sets; }

std::string UpToPrinterAnswer(const std::string& count) {
  return Answered(kManualPrompt, "N") + BannerBytes() + Answered(kCountPrompt, count) +
         Answered(kPrinterPrompt, "N");
}

}  // namespace faults
