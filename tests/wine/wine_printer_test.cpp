// numora.exe's printing under wine: a device (the prefix's LPT1, mapped to a capture file) gets every byte;
// through wine's spooler and a private CUPS scheduler, raw:NAME gets every byte as one job and printer:NAME
// and the default printer get pages (one sheet for the manual alone); a printer that is not there is
// "Device unavailable" with its cause.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "reference/expected_output.h"
#include "support/print_scheduler.h"
#include "support/program_run.h"
#include "wine/wine_prefix.h"

namespace {

// Manual yes, Enter at the ready prompt, two sets printed and shown, the rest declined.
constexpr char kManualAndTwoSets[] = "Y\r\r2\rY\rY\rN\rN\rN\r";
// The manual alone, then one set neither printed nor shown.
constexpr char kManualAlone[] = "Y\r\r1\rN\rN\rN\rN\rN\r";

// The set lines as the review showed them, each with the printer's line end.
std::string SetBytesShown(const std::string& output) {
  std::string bytes;
  const std::string start = " Lotto Quick pick : ";
  for (size_t at = output.find(start); at != std::string::npos; at = output.find(start, at + 1)) {
    bytes += output.substr(at, output.find('\r', at) - at) + "\r\n";
  }
  return bytes;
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
      {"", false, "numora: LPT1 is the default printer (NUMORA_LPT1 not set): no default printer is set"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.lpt1);
    ProgramRun run = Run(kManualAlone, c.lpt1, c.printers);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find("\r\nDevice unavailable in module "), std::string::npos) << run.output;
    EXPECT_EQ(run.errors.rfind(c.cause, 0), 0u) << run.errors;
  }
}

}  // namespace
