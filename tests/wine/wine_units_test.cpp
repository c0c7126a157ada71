// The Windows unit tests (windows_unit_tests.exe, built beside numora.exe with -DNUMORA_WINDOWS_UNIT_TESTS=ON)
// run under the run's wine prefix; their own report is shown when one fails.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/fault_setup.h"
#include "wine/wine_prefix.h"

namespace {

using e2e::LaunchOptions;
using e2e::ProgramProcess;

class WindowsUnits : public faults::RunDirectories {};

TEST_F(WindowsUnits, PassUnderWine) {
  const std::filesystem::path exe = std::filesystem::path(NUMORA_WINDOWS_EXE).parent_path() / "windows_unit_tests.exe";
  if (!std::filesystem::exists(exe)) {
    GTEST_SKIP() << exe.string() << " was not built (configure the Windows build with -DNUMORA_WINDOWS_UNIT_TESTS=ON)";
  }
  LaunchOptions options;
  options.other_command = {wine::WineLoader(), exe.string()};
  options.directory = Directory();
  options.frozen_time.clear();
  ProgramProcess units(options);
  ASSERT_TRUE(units.Started());
  units.CloseInput();
  ASSERT_TRUE(units.WaitForExit(std::chrono::seconds(60))) << units.output();
  EXPECT_EQ(units.exit_code(), 0) << units.output();
  EXPECT_NE(units.output().find("[  PASSED  ]"), std::string::npos) << units.output();
}

}  // namespace
