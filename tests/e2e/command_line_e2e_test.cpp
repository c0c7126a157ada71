// End-to-end runs of the program's command line: --help and --version answer on standard output and end,
// anything else is refused on standard error with exit status 2; no run starts and no file is made.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/fault_setup.h"
#include "support/program_run.h"

namespace faults {
namespace {

constexpr std::chrono::milliseconds kEndTime = std::chrono::seconds(30);
// Answers for a whole run: a command line that started one would have them to read.
constexpr char kWholeRun[] = "N\r3\rN\rY\rY\rY\rN\r";

// What one start of the program with arguments gave.
struct CommandLineRun {
  Outcome outcome;
  std::string error_output;  // the bytes of standard error
};

class CommandLine : public RunDirectories {
 protected:
  CommandLineRun Run(const std::vector<std::string>& arguments, OutputKind output = OutputKind::kPipe,
                     bool close_stderr = false) {
    LaunchOptions options;
    options.directory = Directory();
    // The real clock: libfaketime would take the numbers of closed standard streams for files of its own.
    options.frozen_time.clear();
    options.arguments = arguments;
    options.output = output;
    options.close_stderr = close_stderr;
    options.stderr_path = Directory() + "/stderr.txt";
    ProgramProcess program(options);
    EXPECT_TRUE(program.Started());
    program.Send(kWholeRun);
    program.CloseInput();
    CommandLineRun run{OutcomeOf(program, kEndTime), ReadFile(options.stderr_path)};
    EXPECT_TRUE(run.outcome.exited);
    EXPECT_EQ(run.outcome.signal, 0);
    EXPECT_FALSE(run.outcome.pick_file_left);
    return run;
  }
};

TEST_F(CommandLine, HelpPrintsTheUsageOnStandardOutput) {
  CommandLineRun help = Run({"--help"});
  EXPECT_EQ(help.outcome.exit_code, 0);
  EXPECT_EQ(help.error_output, "");
  const std::string& usage = help.outcome.output;
  EXPECT_TRUE(usage.starts_with("Usage: numora\n")) << usage;
  EXPECT_TRUE(usage.ends_with("\n"));
  EXPECT_EQ(usage.find('\r'), std::string::npos) << "a usage is plain lines, not the program's screen";
  for (const char* named : {"--help", "-h", "--version", "-V", "lotto.tmp", "NUMORA_LPT1", "NUMORA_LPT2",
                            "NUMORA_LPT3", "TERM", "COLORTERM", "NO_COLOR", "man numora"}) {
    EXPECT_NE(usage.find(named), std::string::npos) << named;
  }
  CommandLineRun short_help = Run({"-h"});
  EXPECT_EQ(short_help.outcome.exit_code, 0);
  EXPECT_EQ(short_help.outcome.output, usage);
  EXPECT_EQ(short_help.error_output, "");
}

TEST_F(CommandLine, VersionPrintsTheNameAndVersion) {
  for (const char* option : {"--version", "-V"}) {
    SCOPED_TRACE(option);
    CommandLineRun run = Run({option});
    EXPECT_EQ(run.outcome.exit_code, 0);
    EXPECT_EQ(run.outcome.output, "numora 1.02\n");
    EXPECT_EQ(run.error_output, "");
  }
}

// Each is refused with one line on standard error naming --help, and exit status 2.
struct RefusedCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* shown;  // the argument the message names
};

TEST_F(CommandLine, AnyOtherArgumentIsRefusedWithExitStatusTwo) {
  const RefusedCase kCases[] = {
      {"an unknown option", {"-x"}, "'-x'"},
      {"a long option that only begins like one", {"--helpme"}, "'--helpme'"},
      {"a word", {"help"}, "'help'"},
      {"a lone dash", {"-"}, "'-'"},
      {"the end of options", {"--"}, "'--'"},
      {"an empty argument", {""}, "''"},
      {"short options run together", {"-hV"}, "'-hV'"},
      {"a second option", {"--help", "--version"}, "'--version'"},
      {"a word after an option", {"-V", "extra"}, "'extra'"},
      {"control characters", {"\x1b[2J\a"}, "'?[2J?'"},
  };
  for (const RefusedCase& c : kCases) {
    SCOPED_TRACE(c.name);
    CommandLineRun run = Run(c.arguments);
    EXPECT_EQ(run.outcome.exit_code, 2);
    EXPECT_EQ(run.outcome.output, "") << "nothing on standard output: no run started";
    EXPECT_TRUE(run.error_output.starts_with("numora: ")) << run.error_output;
    EXPECT_NE(run.error_output.find(c.shown), std::string::npos) << run.error_output;
    EXPECT_NE(run.error_output.find("--help"), std::string::npos) << run.error_output;
    EXPECT_TRUE(run.error_output.ends_with("\n"));
    EXPECT_EQ(run.error_output.find('\n'), run.error_output.size() - 1) << "one line: " << run.error_output;
  }
}

// Where the answer goes when standard output cannot take it.
struct UnwritableCase {
  const char* name;
  OutputKind output;
  const char* cause;
};

TEST_F(CommandLine, AnAnswerThatCannotBeWrittenEndsWithStatusOne) {
  const UnwritableCase kCases[] = {
      {"standard output closed", OutputKind::kClosed, "Bad file descriptor"},
      {"standard output full", OutputKind::kFull, "No space left on device"},
      {"standard output open for reading only", OutputKind::kReadOnly, "Bad file descriptor"},
  };
  for (const UnwritableCase& c : kCases) {
    for (const char* option : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + option);
      CommandLineRun run = Run({option}, c.output);
      EXPECT_EQ(run.outcome.exit_code, 1);
      EXPECT_EQ(run.error_output, std::string("numora: standard output: ") + c.cause + "\n");
      // Without standard error too there is nobody to tell; the status stays.
      CommandLineRun silent = Run({option}, c.output, true);
      EXPECT_EQ(silent.outcome.exit_code, 1);
    }
  }
}

}  // namespace
}  // namespace faults
