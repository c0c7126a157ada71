// The Windows build's tests run numora.exe under wine: one private wine prefix in a temporary directory for
// the whole run (its own TMPDIR, so wine's server directory lies inside it too), one persistent wineserver
// started at the beginning and stopped at the end, and the prefix's LPT1 mapped to a capture file.
// Everything is removed at the end.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace wine {

class WinePrefix : public testing::Environment {
 public:
  // exe: the path of numora.exe.
  explicit WinePrefix(std::string exe) : exe_(std::move(exe)) {}
  void SetUp() override;
  void TearDown() override;

  // The variables of every wine process of the run.
  std::vector<std::pair<std::string, std::string>> Variables() const;
  // The prefix's directory (WINEPREFIX).
  const std::string& prefix() const { return prefix_; }
  // numora.exe.
  const std::string& exe() const { return exe_; }
  // The Unix file that the prefix's LPT1 writes into.
  const std::string& lpt1_capture() const { return lpt1_capture_; }
  // Runs a wine tool of the prefix (e.g. {"reg", "add", ...}); true when it exits with status 0.
  bool RunWine(const std::vector<std::string>& words) const;

 private:
  bool RunCommand(const std::vector<std::string>& words) const;

  std::string exe_;
  std::string directory_;
  std::string prefix_;
  std::string lpt1_capture_;
  bool server_started_ = false;
};

// The prefix of the run, once set up.
const WinePrefix& Prefix();

// The path of wine's loader, or "" when wine is not installed.
std::string WineLoader();

}  // namespace wine
