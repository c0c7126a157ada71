// End-to-end printing: the program run with LPT1 on a pseudo-terminal or a spooler command, comparing
// every byte of the printed manual and sets, and a port that names nothing usable with its cause.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/pseudo_terminal.h"
#include "reference/expected_output.h"
#include "support/print_answers.h"
#include "support/print_scheduler.h"
#include "support/program_run.h"

namespace {


using print_answers::kManualAndTwoSets;
using print_answers::SetBytesShown;

// A pseudo-terminal standing in for a serial printer: the master side collects what is printed while
// the program runs. The test holds the slave open too, so the line never hangs up between jobs.
class PtyPrinter {
 public:
  PtyPrinter() {
    if (pair_.ok()) reader_ = std::thread([this] { Collect(); });
  }
  ~PtyPrinter() { Stop(); }
  // Stops collecting once nothing more arrives, and gives everything printed.
  const std::string& Printed() {
    Stop();
    return printed_;
  }
  const std::string& path() const { return pair_.slave_path(); }

 private:
  void Collect() {
    char buffer[4096];
    pollfd entry{pair_.master(), POLLIN, 0};
    for (;;) {
      int ready = poll(&entry, 1, 100);
      if (ready == 0 && stop_) return;
      if (ready < 0) return;
      if (ready == 0) continue;
      ssize_t got = read(pair_.master(), buffer, sizeof buffer);
      if (got <= 0) return;
      printed_.append(buffer, static_cast<size_t>(got));
    }
  }
  void Stop() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
  }

  PseudoTerminal pair_{true};
  std::atomic<bool> stop_ = false;
  std::thread reader_;
  std::string printed_;
};

TEST(PrinterRun, ManualAndSetsReachAPseudoTerminalPrinterByteForByte) {
  PtyPrinter printer;
  ASSERT_FALSE(printer.path().empty());
  RunOptions options;
  options.environment["NUMORA_LPT1"] = printer.path();
  ProgramRun run = RunWithInput(kManualAndTwoSets, options);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::string sets = SetBytesShown(run.output);
  EXPECT_EQ(std::count(sets.begin(), sets.end(), '\n'), 2) << run.output;
  EXPECT_EQ(printer.Printed(), PrintedManualBytes() + sets);
}

TEST(PrinterRun, ManualAndSetsReachASpoolerCommandAsOneJob) {
  std::string job = MakeTemporaryDirectory() + "/job";
  RunOptions options;
  options.environment["NUMORA_LPT1"] = "|dd  of=" + job + " status=none";
  ProgramRun run = RunWithInput(kManualAndTwoSets, options);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::string sets = SetBytesShown(run.output);
  EXPECT_EQ(std::count(sets.begin(), sets.end(), '\n'), 2) << run.output;
  EXPECT_EQ(ReadFile(job), PrintedManualBytes() + sets);
}

TEST(PrinterRun, NothingAskedForPrintingLeavesThePortAlone) {
  std::string job = MakeTemporaryDirectory() + "/job";
  RunOptions options;
  options.environment["NUMORA_LPT1"] = "|dd of=" + job + " status=none";
  ProgramRun run = RunWithInput("N\r2\rN\rN\rN\rN\rN\r", options);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_FALSE(FileExists(job));  // the spooler command never started
}

// The report names the error only; standard error says which path it was and why it cannot be used.
TEST(PrinterRun, PortThatNamesNothingUsableIsDeviceUnavailableWithItsCause) {
  std::string directory = MakeTemporaryDirectory();
  std::string regular = directory + "/regular";
  struct Case { std::string setting; std::string cause; };
  const Case cases[] = {
      {directory + "/missing", "LPT1 is " + directory + "/missing (NUMORA_LPT1): No such file or directory"},
      {regular, "LPT1 is " + regular + " (NUMORA_LPT1): not a printer device (not a character device)"},
      {"|numora-no-such-spooler", "LPT1 is |numora-no-such-spooler (NUMORA_LPT1): cannot start "
                                  "numora-no-such-spooler: No such file or directory"},
      {"|", "LPT1 is | (NUMORA_LPT1): no command after the |"},
      {"", "LPT1 is \"\" (NUMORA_LPT1): No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("NUMORA_LPT1=" + c.setting);
    std::ofstream(regular, std::ios::binary | std::ios::trunc) << "keep";
    RunOptions options;
    options.environment["NUMORA_LPT1"] = c.setting;
    options.capture_errors = true;
    ProgramRun run = RunWithInput("Y\r\r", options);
    EXPECT_EQ(run.exit_code, 1) << "the exit status after a report";
    EXPECT_NE(run.output.find("Device unavailable in module KEMBRIX  at address "), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Make sure your printer"), std::string::npos);  // refused before the prompt
    EXPECT_EQ(run.output.find("LPT1"), std::string::npos);                    // the cause is not the report
    EXPECT_EQ(run.errors, "numora: " + c.cause + "\n");
    EXPECT_EQ(ReadFile(regular), "keep");
  }
}

}  // namespace
