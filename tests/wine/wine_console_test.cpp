// numora.exe under wine, where Windows differs from Linux: a console window too narrow for the colour grid
// (a console has no TERM), a standard output that cannot be written, whose cause is in Windows' words, and
// arguments in UTF-8 whatever the system's ANSI code page, and the console's Ctrl-C event while standard
// input is redirected.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "reference/expected_output.h"
#include "wine/wine_prefix.h"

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

// Ctrl-C typed on the console (wine's console on the terminal sends the program its Ctrl-C event) while
// standard input is a file and the sets are being made, standard output a file or the console: the control
// handler's break is taken by the program itself, which ends as after any break: *Break* after the output
// so far, lotto.tmp of whole sets, exit 130.
TEST_F(WineStandardOutput, CtrlCEventWithRedirectedInputEndsWithBreakAndWholeSets) {
  struct Case {
    const char* name;
    const char* command;
    bool output_to_file;
  };
  const Case kCases[] = {
      {"standard output a file", "exec \"$0\" \"$1\" < in.txt > out.txt", true},
      {"standard output the console", "exec \"$0\" \"$1\" < in.txt", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string directory = Directory();
    std::ofstream(directory + "/in.txt", std::ios::binary) << "N\r100000000\rN\r";
    LaunchOptions options;
    options.directory = directory;
    options.frozen_time.clear();
    options.terminal = TerminalOptions{};
    options.other_command = {"/bin/sh", "-c", c.command, wine::WineLoader(), NUMORA_WINDOWS_EXE};
    ProgramProcess program(options);
    ASSERT_TRUE(program.Started());
    const std::string pick_file = directory + "/lotto.tmp";
    auto making_sets = [&] {
      std::ifstream file(pick_file, std::ios::binary | std::ios::ate);
      return file && file.tellg() > 100000;
    };
    for (int wait = 0; wait < 300 && !making_sets(); ++wait) {
      program.Collect(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(making_sets()) << "no sets are being made";
    program.Send("\x03");
    ASSERT_TRUE(program.WaitForExit(std::chrono::seconds(30))) << "Ctrl-C did not end the run";
    EXPECT_EQ(program.exit_code(), 130);
    if (c.output_to_file) {
      EXPECT_EQ(ReadFile(directory + "/out.txt"), faults::UpToPrinterAnswer("100000000") + "*Break*");
    } else {
      EXPECT_NE(program.output().find("*Break*"), std::string::npos) << "no *Break* on the console";
    }
    const std::string sets = ReadFile(pick_file);
    ASSERT_GE(sets.size(), 2u);
    EXPECT_EQ(sets.substr(sets.size() - 2), "\r\n") << "lotto.tmp ends inside a line";
    const size_t last_start = sets.rfind("\r\n", sets.size() - 3);
    const std::string last_line = sets.substr(last_start + 2, sets.size() - last_start - 4);
    EXPECT_TRUE(std::regex_match(last_line, std::regex(" Lotto Quick pick :(  ?[0-9]+){6} ?")))
        << "the last set is cut: " << last_line;
  }
}

}  // namespace
}  // namespace e2e
