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
#include "support/print_scheduler.h"
#include "support/program_run.h"

namespace {

// Manual yes, Enter at the ready prompt, two sets printed and shown, the rest declined.
constexpr char kManualAndTwoSets[] = "Y\r\r2\rY\rY\rN\rN\rN\r";

std::string BoxLine(const std::string& text) { return "*  " + text + std::string(75 - 4 - text.size(), ' ') + "*"; }

// The printed manual: 62 lines, each with its line end, then the form feed with its own.
std::string ManualBytes() {
  const std::vector<std::string> lines = {
      std::string(75, '*'),
      BoxLine("PROGRAM NAME: NUMORA v1.02"),
      BoxLine("DISCRIPTION: Made for Illinois lotto. That has 6 numbers from 1 to 54"),
      BoxLine("will also work for state that has 6 numbers from 1 to 54"),
      std::string(75, '*'),
      " Manual for Numora v1.02",
      " This program is really easily to use. This program is design",
      " to help you picking your winning numbers easier than ever before",
      " The questions you will be asked are to help find out what you want.",
      " The first question you will be asked is:",
      " How many quick pick numbers do you want ?",
      " Put how many sets of 6 numbers do want ?  If you answer 3 ",
      " You will get a printout like ie: ",
      "",
      " Lotto Quick Pick : 34  17  38  32  28  49",
      " Lotto Quick Pick : 34  12  39  15  35  49",
      " Lotto Quick Pick : 9   38  44  10  23  21",
      "",
      " If you want a hard copy print out of this you will be ask this:",
      " Do you want a print out of theses on numbers to printer Y or N",
      "",
      " If you don't have a printer or want a printout of this just answer N for No",
      "",
      " If you want to display the numbers to the screen answer this question Y for Yes",
      "",
      " Do you want to see the numbers Y or N ",
      "",
      " This question is for tracking how often each number hits ",
      " This is a really nice feature for tracking hot and cold numbers",
      " If your really interested in finding out what numbers hit more than often",
      " You can use this for picking your numbers to play on.",
      "",
      " Do you want to see the stats on the numbers Y or N ",
      " Here are the stats on each number 1 to 54 ",
      std::string(60, '='),
      " After you have looked at thoses stats the 6 hot numbers will display",
      " You may notice sometimes there is 7 or 8 numbers that can be the hotest",
      " This will only take 6, If you want more numbers than look at the ",
      " Stats for the next numbers you would want.",
      " Do you want to see the 6 most picked numbers Y or N ",
      "",
      " The 6 Most picked numbers from this run ",
  };
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  for (int i = 0; i < 20; ++i) bytes += "\r\n";
  return bytes + "\x0c\r\n";
}

// The set lines as the review showed them on the screen, each with the printer's line end.
std::string SetBytesShown(const std::string& output) {
  std::string bytes;
  const std::string start = " Lotto Quick pick : ";
  for (size_t at = output.find(start); at != std::string::npos; at = output.find(start, at + 1)) {
    bytes += output.substr(at, output.find('\r', at) - at) + "\r\n";
  }
  return bytes;
}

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
  EXPECT_EQ(printer.Printed(), ManualBytes() + sets);
}

TEST(PrinterRun, ManualAndSetsReachASpoolerCommandAsOneJob) {
  std::string job = MakeTemporaryDirectory() + "/job";
  RunOptions options;
  options.environment["NUMORA_LPT1"] = "|dd  of=" + job + " status=none";
  ProgramRun run = RunWithInput(kManualAndTwoSets, options);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::string sets = SetBytesShown(run.output);
  EXPECT_EQ(std::count(sets.begin(), sets.end(), '\n'), 2) << run.output;
  EXPECT_EQ(ReadFile(job), ManualBytes() + sets);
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
    std::string errors;
    ProgramRun run = RunCapturingErrors("Y\r\r", options, errors);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.output.find("Device unavailable in module KEMBRIX  at address "), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Make sure your printer"), std::string::npos);  // refused before the prompt
    EXPECT_EQ(run.output.find("LPT1"), std::string::npos);                    // the cause is not the report
    EXPECT_EQ(errors, "numora: " + c.cause + "\n");
    EXPECT_EQ(ReadFile(regular), "keep");
  }
}

}  // namespace
