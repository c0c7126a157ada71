// numora.exe under wine, where Windows differs from Linux: a console window too narrow for the colour grid
// (a console has no TERM), a standard output that cannot be written, whose cause is in Windows' words, and
// arguments in UTF-8 whatever the system's ANSI code page.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/fault_setup.h"
#include "support/program_run.h"
#include "support/pty_dialogue.h"
#include "support/pty_session.h"

namespace e2e {
namespace {

TEST(WineConsole, WindowTooNarrowForTheColourGridReportsIllegalFunctionCall) {
  PtyOptions options;
  options.columns = 79;
  PtySession session(options);
  ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
  session.Send("N\r");
  ASSERT_TRUE(session.WaitForRow(5, kHitAnyKey)) << session.Dump();
  EXPECT_EQ(session.RowText(1), Asked(kStartPrompt, "N")) << session.Dump();
  EXPECT_TRUE(std::regex_match(session.RowText(3), std::regex("Illegal function call in module KEMBRIX  at "
                                                              "address [0-9A-F]{4}:[0-9A-F]{4}")))
      << session.Dump();
  ASSERT_TRUE(PressKeyUntilExit(session)) << session.Dump();
  EXPECT_EQ(session.ExitCode(), 1);
}

class WineStandardOutput : public faults::RunDirectories {};


TEST_F(WineStandardOutput, OutputThatCannotBeWrittenEndsWithStatusOneAndWindowsWords) {
  struct Case {
    const char* name;
    OutputKind output;
    const char* cause;
  };
  const Case kCases[] = {
      {"standard output closed", OutputKind::kClosed, "Invalid handle"},
      {"standard output full", OutputKind::kFull, "Disk full"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LaunchOptions options;
    options.directory = Directory();
    options.frozen_time.clear();
    options.arguments = {"--version"};
    options.output = c.output;
    options.stderr_path = Directory() + "/stderr.txt";
    ProgramProcess program(options);
    program.CloseInput();
    faults::Outcome outcome = faults::OutcomeOf(program, std::chrono::seconds(30));
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(::ReadFile(options.stderr_path), std::string("numora: standard output: ") + c.cause + "\n");
  }
}

// numora.exe's manifest makes UTF-8 the ANSI code page, so an argument reaches the program as typed: the
// refusal names it in full, letters beyond every single-byte code page too.
TEST_F(WineStandardOutput, ArgumentsReachTheProgramInUtf8) {
  LaunchOptions options;
  options.directory = Directory();
  options.frozen_time.clear();
  options.arguments = {"--\u00E9\u0142\u20AC"};
  options.environment = {{"LC_ALL", "C.UTF-8"}};  // wine reads the Unix command line in the locale's charset
  options.stderr_path = Directory() + "/stderr.txt";
  ProgramProcess program(options);
  program.CloseInput();
  faults::Outcome outcome = faults::OutcomeOf(program, std::chrono::seconds(30));
  EXPECT_EQ(outcome.exit_code, 2);
  EXPECT_EQ(::ReadFile(options.stderr_path), "numora: unknown argument '--\u00E9\u0142\u20AC'; try 'numora --help'\n");
}

}  // namespace
}  // namespace e2e
