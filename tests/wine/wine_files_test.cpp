// numora.exe's pick file under wine: what stands under the name lotto.tmp, a file another program holds, a
// full disk and a read-only file system give the Linux build's reports and exit status, with the cause in
// the system's words on standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "reference/expected_output.h"
#include "support/fault_setup.h"
#include "support/program_run.h"
#include "wine/wine_prefix.h"

namespace faults {
namespace {

constexpr std::chrono::milliseconds kEndTime = std::chrono::seconds(30);
constexpr int kAfterReport = 1;
// Answers that decline everything after the printer question and end the program.
constexpr char kDeclineToEnd[] = "N\rN\rN\rN\rN\r";

class WineFiles : public RunDirectories {
 protected:
  // Runs numora.exe in directory on the whole input; its standard error is kept in errors.
  Outcome Run(const std::string& directory, const std::string& input, std::string& errors) {
    LaunchOptions options;
    options.directory = directory;
    options.environment = {{"NUMORA_LPT1", "Z:\\nonexistent\\numora-lp"}};
    std::string errors_directory = Directory();
    options.stderr_path = errors_directory + "/stderr";
    ProgramProcess program(options);
    EXPECT_TRUE(program.Started());
    program.Send(input);
    program.CloseInput();
    Outcome outcome = OutcomeOf(program, kEndTime);
    errors = ReadFile(options.stderr_path);
    return outcome;
  }
};

// What stands under lotto.tmp, the report and the cause it gives.
struct NameCase {
  const char* name;
  std::function<void(const std::string& directory)> prepare;
  const char* message;
  const char* cause;  // the start of the cause on standard error after "numora: "
  bool needs_non_root = false;  // wine run by root writes a read-only file (its Unix permission allows it)
};

TEST_F(WineFiles, WhatStandsUnderThePickFilesNameGivesTheLinuxReport) {
  const NameCase kCases[] = {
      {"a directory", [](const std::string& d) { ASSERT_EQ(mkdir((d + "/lotto.tmp").c_str(), 0755), 0); },
       "Path/File access error", "lotto.tmp is a directory; it is left alone"},
      {"a read-only file",
       [](const std::string& d) {
         std::ofstream(d + "/lotto.tmp", std::ios::binary) << "old\r\n";
         ASSERT_EQ(chmod((d + "/lotto.tmp").c_str(), 0444), 0);
       },
       "Path/File access error", "lotto.tmp in Z:\\", true},
  };
  for (const NameCase& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.needs_non_root && geteuid() == 0) {
      std::cout << "[ SKIPPED  ] " << c.name << ": wine run by root may write a read-only file\n";
      continue;
    }
    std::string directory = Directory();
    ASSERT_NO_FATAL_FAILURE(c.prepare(directory));
    std::string errors;
    Outcome outcome = Run(directory, std::string("N\r3\rN\r") + kDeclineToEnd, errors);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exit_code, kAfterReport);
    EXPECT_EQ(outcome.output, UpToPrinterAnswer("3") + FatalReportBytes(c.message));
    EXPECT_EQ(errors.rfind(std::string("numora: ") + c.cause, 0), 0u) << errors;
  }
}

// The Windows path of a Unix directory, as wine's drive Z: shows it.
std::string WindowsPathOf(std::string directory) {
  for (char& c : directory) {
    if (c == '/') c = '\\';
  }
  return "Z:" + directory;
}

// Another program (hold_file.exe under the same wine prefix and wineserver) holds lotto.tmp open without
// sharing it: the open for writing is refused with a sharing violation, which is "in use", "Permission
// denied" as on Linux, and the file is left as it was.
TEST_F(WineFiles, PickFileHeldOpenByAnotherProgramIsPermissionDenied) {
  if (std::string(NUMORA_HOLD_FILE_EXE).empty()) GTEST_SKIP() << "hold_file.exe was not built (no mingw-w64)";
  std::string directory = Directory();
  const std::string kept = "old\r\n";
  std::ofstream(directory + "/lotto.tmp", std::ios::binary) << kept;
  LaunchOptions holding;
  holding.other_command = {wine::WineLoader(), NUMORA_HOLD_FILE_EXE};
  holding.arguments = {"lotto.tmp"};
  holding.directory = directory;
  holding.frozen_time.clear();
  ProgramProcess holder(holding);
  ASSERT_TRUE(holder.Started());
  ASSERT_TRUE(holder.WaitForOutput("held\n", kEndTime)) << "hold_file.exe: " << holder.output();

  std::string errors;
  Outcome outcome = Run(directory, std::string("N\r3\rN\r") + kDeclineToEnd, errors);
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.exit_code, kAfterReport);
  EXPECT_EQ(outcome.output, UpToPrinterAnswer("3") + FatalReportBytes("Permission denied"));
  // ERROR_SHARING_VIOLATION in wine's words or in Windows' own.
  const std::string place = "numora: lotto.tmp in " + WindowsPathOf(directory) + ": ";
  EXPECT_TRUE(errors == place + "Sharing violation\n" ||
              errors == place + "The process cannot access the file because it is being used by another process\n")
      << errors;

  holder.CloseInput();
  ASSERT_TRUE(holder.WaitForExit(kEndTime)) << "hold_file.exe does not let go of lotto.tmp";
  EXPECT_EQ(holder.exit_code(), 0);
  EXPECT_EQ(ReadFile(directory + "/lotto.tmp"), kept);
}

TEST_F(WineFiles, FullDiskIsDiskFullAndKeepsWhatWasWritten) {
  std::optional<std::string> directory = MountedOrSkipped("a full file system", "size=8k");
  if (!directory) GTEST_SKIP() << "no tmpfs can be mounted here";
  std::string errors;
  Outcome outcome = Run(*directory, std::string("N\r1000\rN\r") + kDeclineToEnd, errors);
  EXPECT_EQ(outcome.exit_code, kAfterReport);
  EXPECT_EQ(outcome.output, UpToPrinterAnswer("1000") + FatalReportBytes("Disk full"));
  EXPECT_EQ(ReadFile(*directory + "/lotto.tmp"), PickFileBytes(NoonSets(1000)).substr(0, 8192));
  EXPECT_EQ(errors, "numora: disk full writing lotto.tmp\n");
}

// Windows says ERROR_WRITE_PROTECT of a write-protected medium ("Permission denied", as EROFS on Linux);
// wine says "access denied" of a read-only Unix file system, which is "Path/File access error".
TEST_F(WineFiles, ReadOnlyFileSystemIsRefusedWithTheSystemsWords) {
  std::optional<std::string> directory = MountedOrSkipped("a read-only file system", "size=64k");
  if (!directory) GTEST_SKIP() << "no tmpfs can be mounted here";
  ASSERT_TRUE(RemountReadOnly(*directory));
  std::string errors;
  Outcome outcome = Run(*directory, std::string("N\r3\rN\r") + kDeclineToEnd, errors);
  EXPECT_EQ(outcome.exit_code, kAfterReport);
  EXPECT_EQ(outcome.output, UpToPrinterAnswer("3") + FatalReportBytes("Path/File access error"));
  EXPECT_FALSE(FileExists(*directory + "/lotto.tmp"));
  EXPECT_EQ(errors.rfind("numora: lotto.tmp in Z:\\", 0), 0u) << errors;
}

}  // namespace
}  // namespace faults
