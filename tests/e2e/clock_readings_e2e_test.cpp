// The first set drawn at clock readings across the day, against sets recorded once: every build (the dynamic
// and the static program, the sanitizer build, the aarch64 program under qemu-user) must draw the same
// numbers at the same time of day. The reading's hundredths become a real through a division that only a
// correctly rounded build keeps exact; a build that multiplies by a rounded 0.01 instead, or keeps the
// quotient wider than a 4-byte real (as -ffast-math does on x86, where long double is the x87's), installs
// another word at most of these readings and draws other numbers. The expected bytes of the tests' own
// reference are compared too, but the reference is built by the same compiler with the same flags: only the
// recorded sets show a fault that both share.
#include <gtest/gtest.h>

#include <string>

#include "reference/expected_output.h"
#include "support/program_run.h"

namespace {

struct Reading {
  const char* time;      // the frozen local time; its third decimal puts it amid the hundredth
  const char* set_line;  // the line of the first set drawn, as recorded
};

// A wider or a reciprocal division gives another word at every reading here but midnight, noon, 43200.5
// seconds and the day's last hundredth.
constexpr Reading kReadings[] = {
    {"2026-01-01 00:00:00.005", " Lotto Quick pick :  42  20  6  39  3  29 "},   // midnight: the word 0
    {"2026-01-01 00:00:00.495", " Lotto Quick pick :  51  44  46  12  21  1 "},
    {"2026-01-01 03:00:00.075", " Lotto Quick pick :  50  20  44  30  38  2 "},
    {"2026-01-01 09:00:00.145", " Lotto Quick pick :  51  19  41  54  30  25 "},
    {"2026-01-01 12:00:00.005", " Lotto Quick pick :  30  28  5  22  4  15 "},    // noon
    {"2026-01-01 12:00:00.035", " Lotto Quick pick :  16  6  50  5  27  30 "},
    {"2026-01-01 12:00:00.505", " Lotto Quick pick :  44  1  46  23  14  52 "},   // 43200.5 seconds
    {"2026-01-01 15:00:00.035", " Lotto Quick pick :  45  50  13  51  31  27 "},
    {"2026-01-01 18:12:16.065", " Lotto Quick pick :  2  30  37  31  40  38 "},   // past 65536 seconds
    {"2026-01-01 20:00:00.065", " Lotto Quick pick :  2  19  49  5  37  23 "},
    {"2026-01-01 23:59:50.065", " Lotto Quick pick :  3  31  17  37  26  13 "},
    {"2026-01-01 23:59:59.995", " Lotto Quick pick :  22  26  35  21  12  32 "},  // the day's last hundredth
};

TEST(ClockReadings, EveryBuildDrawsTheRecordedFirstSets) {
  const RunScript script = {.passes = {{.count = "1", .sets = 1, .review = "Y", .review_shown = true}}};
  for (const Reading& reading : kReadings) {
    SCOPED_TRACE(reading.time);
    ExpectedRun expected = BuildExpectedRun(script, HundredthsOfDay(reading.time));
    RunOptions options;
    options.frozen_time = reading.time;
    options.environment["NUMORA_LPT1"] = "/nonexistent/numora-lp";
    ProgramRun run = RunWithInput(InputOf(expected.answers, "\r"), options);
    EXPECT_NE(run.output.find(std::string("\r\n") + reading.set_line + "\r\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output, expected.output);
    EXPECT_EQ(run.exit_code, 0);
  }
}

}  // namespace
