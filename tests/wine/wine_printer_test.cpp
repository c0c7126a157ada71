// numora.exe's printing under wine: a device (the prefix's LPT1, mapped to a capture file) gets every byte;
// through wine's spooler and a private CUPS scheduler, raw:NAME gets every byte as one job and printer:NAME
// and the default printer get pages (one sheet for the manual alone); a printer that is not there is
// "Device unavailable" with the spooler's words. The spooler's library is loaded only to print: a run
// that prints nothing starts no desktop process, so that redirected runs in a row each run whole.
#include <dirent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "reference/expected_output.h"
#include "support/launcher.h"
#include "support/print_answers.h"
#include "support/print_scheduler.h"
#include "support/program_run.h"
#include "wine/wine_prefix.h"

namespace {


using print_answers::kManualAndTwoSets;
using print_answers::SetBytesShown;
using print_answers::kManualAlone;

// The explorer.exe processes (wine's desktop) of the test's prefix.
int DesktopProcesses() {
  int found = 0;
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return -1;
  while (dirent* entry = readdir(processes)) {
    std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string command = ReadFile("/proc/" + pid + "/cmdline");
    if (command.find("explorer.exe") == std::string::npos) continue;
    std::string environment = ReadFile("/proc/" + pid + "/environ");
    if (environment.find(std::string("WINEPREFIX=") + wine::Prefix().prefix() + '\0') != std::string::npos) ++found;
  }
  closedir(processes);
  return found;
}

// The Windows path of a Unix path, as wine's drive Z: shows it.
std::string WindowsPathOf(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

// The pages of a PostScript job as wine's printer driver makes it.
int PostScriptPages(const std::string& job) {
  int pages = 0;
  for (size_t at = job.find("\n%%Page:"); at != std::string::npos; at = job.find("\n%%Page:", at + 1)) ++pages;
  return pages;
}

TEST(WinePrinting, DeviceGetsEveryByte) {
  for (const char* device : {"LPT1:", "\\\\.\\LPT1"}) {
    SCOPED_TRACE(device);
    std::ofstream(wine::Prefix().lpt1_capture(), std::ios::trunc).flush();
    RunOptions options;
    options.environment["NUMORA_LPT1"] = device;
    options.capture_errors = true;
    ProgramRun run = RunWithInput(kManualAndTwoSets, options);
    EXPECT_EQ(run.exit_code, 0) << run.output << run.errors;
    std::string sets = SetBytesShown(run.output);
    EXPECT_EQ(std::count(sets.begin(), sets.end(), '\n'), 2) << run.output;
    EXPECT_EQ(ReadFile(wine::Prefix().lpt1_capture()), PrintedManualBytes() + sets);
  }
}

// wine starts its desktop (explorer.exe, which holds the standard handles) for a program that loads the
// spooler's library; a run that prints nothing never loads it. Three runs in a row of cmd's own
// redirection in the same prefix then each give the whole transcript.
TEST(WinePrinting, RunsThatPrintNothingStartNoDesktopAndEachRunsWhole) {
  // The desktop that making the prefix started ends on its own after a while.
  for (int look = 0; look < 300 && DesktopProcesses() != 0; ++look) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (DesktopProcesses() != 0) GTEST_SKIP() << "wine's desktop of the prefix does not end, so none can be seen to start";
  ASSERT_TRUE(wine::Prefix().RunWine({wine::Prefix().exe(), "--version"}));
  EXPECT_EQ(DesktopProcesses(), 0) << "numora.exe --version started wine's desktop";

  const std::string answers = "N\r1\rN\rN\rN\rN\rN\r";  // one set, neither printed nor shown
  const std::string expected = RunWithInput(answers, RunOptions{}).output;
  ASSERT_NE(expected.find("Do you want to Continue"), std::string::npos) << expected;
  const std::string directory = MakeTemporaryDirectory();
  std::ofstream(directory + "/in.txt", std::ios::binary) << answers;
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    const std::string out = directory + "/out" + std::to_string(run) + ".txt";
    ASSERT_TRUE(wine::Prefix().RunWine({"cmd", "/c", "cd /d " + WindowsPathOf(directory) + " && " +
                                                       WindowsPathOf(wine::Prefix().exe()) + " < in.txt > " +
                                                       WindowsPathOf(out)}));
    EXPECT_EQ(ReadFile(out), expected);
  }
  EXPECT_EQ(DesktopProcesses(), 0);
}

// A printer on a port that takes nothing (pipe_printer.exe: a named pipe of one-byte buffers, never read),
// started under the same wine prefix and server.
class StalledPrinter {
 public:
  explicit StalledPrinter(const std::string& name) {
    e2e::LaunchOptions options;
    options.other_command = {wine::WineLoader(), NUMORA_PIPE_PRINTER_EXE};
    options.arguments = {name};
    options.frozen_time.clear();
    options.directory = MakeTemporaryDirectory();
    process_.emplace(options);
  }
  ~StalledPrinter() {
    process_->CloseInput();
    EXPECT_TRUE(process_->WaitForExit(std::chrono::seconds(30))) << "pipe_printer.exe does not end";
    EXPECT_EQ(process_->exit_code(), 0);
  }
  bool Ready() { return process_->Started() && process_->WaitForOutput("ready\n", std::chrono::seconds(30)); }

 private:
  std::optional<e2e::ProgramProcess> process_;
};

// A printer that takes nothing: the write waits on its event until 30 seconds have passed without progress,
// then "Device timeout", saying so. Takes the real 30 seconds.
TEST(WinePrinting, DeviceThatTakesNothingIsADeviceTimeoutAfter30Seconds) {
  if (std::string(NUMORA_PIPE_PRINTER_EXE).empty()) GTEST_SKIP() << "pipe_printer.exe was not built (no mingw-w64)";
  StalledPrinter printer("numora-stalls");
  ASSERT_TRUE(printer.Ready());
  RunOptions options;
  options.environment["NUMORA_LPT1"] = "\\\\.\\pipe\\numora-stalls";
  options.capture_errors = true;
  ProgramRun run = RunWithInput(kManualAlone, options);
  EXPECT_EQ(run.exit_code, 1) << run.output << run.errors;
  EXPECT_NE(run.output.find("\r\nDevice timeout in module "), std::string::npos) << run.output;
  EXPECT_EQ(run.errors, "numora: LPT1 (\\\\.\\pipe\\numora-stalls): no progress for 30 seconds\n");
}

class WineSpooler : public testing::Test {
 protected:
  void SetUp() override {
    std::string why_not;
    if (!scheduler_.Start(why_not)) GTEST_SKIP() << why_not;
    ASSERT_TRUE(scheduler_.AddQueue("numora-raw"));
  }

  // Runs the input with LPT1 set to lpt1 (unset when empty) and wine's spooler on the scheduler (or on no
  // scheduler at all: no printer).
  ProgramRun Run(const std::string& input, const std::string& lpt1, bool printers = true) {
    RunOptions options;
    options.environment = scheduler_.Environment();
    if (!printers) options.environment["CUPS_SERVER"] = scheduler_.server() + ".absent";
    if (!lpt1.empty()) options.environment["NUMORA_LPT1"] = lpt1;
    options.capture_errors = true;
    return RunWithInput(input, options);
  }

  PrintScheduler scheduler_;
};

TEST_F(WineSpooler, RawPrinterGetsEveryByteAsOneJob) {
  ProgramRun run = Run(kManualAndTwoSets, "raw:numora-raw");
  EXPECT_EQ(run.exit_code, 0) << run.output << run.errors;
  EXPECT_EQ(run.errors, "");
  ASSERT_TRUE(scheduler_.WaitForJobs(1));
  EXPECT_EQ(scheduler_.Jobs(), std::vector<std::string>{PrintedManualBytes() + SetBytesShown(run.output)});
}

TEST_F(WineSpooler, PrinterAndTheDefaultPrinterGetPagesWithoutABlankSheet) {
  ASSERT_TRUE(scheduler_.SetDefault("numora-raw"));
  struct Case {
    const char* name;
    const char* lpt1;
    const char* input;
    int pages;
  };
  const Case kCases[] = {
      {"the manual alone", "printer:numora-raw", kManualAlone, 1},
      {"the manual and two sets", "printer:numora-raw", kManualAndTwoSets, 2},
      {"the manual alone on the default printer", "", kManualAlone, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    size_t before = scheduler_.Jobs().size();
    ProgramRun run = Run(c.input, c.lpt1);
    EXPECT_EQ(run.exit_code, 0) << run.output << run.errors;
    EXPECT_EQ(run.errors, "");
    ASSERT_TRUE(scheduler_.WaitForJobs(before + 1));
    EXPECT_EQ(PostScriptPages(scheduler_.Jobs().back()), c.pages) << scheduler_.Jobs().back().substr(0, 2000);
  }
}

TEST_F(WineSpooler, PrinterThatIsNotThereIsDeviceUnavailableWithItsCause) {
  struct Case {
    const char* lpt1;
    bool printers;
    const char* cause;
  };
  const Case kCases[] = {
      {"raw:no-such-printer", true, "numora: LPT1 is raw:no-such-printer (NUMORA_LPT1): "},
      {"printer:no-such-printer", true, "numora: LPT1 is printer:no-such-printer (NUMORA_LPT1): "},
      {"LPT7:", true, "numora: LPT1 is LPT7: (NUMORA_LPT1): "},
      {"", false, "numora: LPT1 is the default printer (NUMORA_LPT1 not set): no default printer is set"},
  };
  std::string raw_words;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.lpt1);
    ProgramRun run = Run(kManualAlone, c.lpt1, c.printers);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find("\r\nDevice unavailable in module "), std::string::npos) << run.output;
    EXPECT_EQ(run.errors.rfind(c.cause, 0), 0u) << run.errors;
    // Windows' words for a printer that is not there, the same by either way of printing.
    std::string words = run.errors.substr(std::min(run.errors.size(), std::string(c.cause).size()));
    EXPECT_EQ(words.find("Module not found"), std::string::npos) << words;
    if (std::string(c.lpt1).rfind("raw:", 0) == 0) raw_words = words;
    if (std::string(c.lpt1).rfind("printer:", 0) == 0) {
      EXPECT_EQ(words, raw_words);
    }
  }
}

}  // namespace
