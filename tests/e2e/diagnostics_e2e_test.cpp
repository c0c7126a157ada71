// End-to-end runs for the causes in plain words: where a failure has a cause on this machine that the
// report cannot name, one line "numora: ..." goes to standard error after the terminal is given back,
// while standard output keeps its report byte for byte; a normal end, the break and an answer asked
// again add nothing, and a closed standard error changes nothing else.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "reference/expected_output.h"
#include "support/fault_setup.h"
#include "support/program_run.h"
#include "support/pty_dialogue.h"
#include "support/pty_session.h"

namespace faults {
namespace {

using std::chrono::seconds;

constexpr char kPortThatNamesNothing[] = "/nonexistent/numora-lp";
// Three sets, no printout, and "no" to every later question: the pick file is opened after the printer
// answer, so a file failure ends the program there.
constexpr char kThreeSets[] = "N\r3\rN\rN\rN\rN\rN\r";
// The exit statuses after an error report and after the break.
constexpr int kAfterReport = 1;
constexpr int kAfterBreak = 130;

// What a run wrote to its two streams and how it ended.
struct Streams {
  Outcome outcome;
  std::string standard_error;
};

// What stands in the way of lotto.tmp.
enum class Obstacle { kLink, kDirectory, kNoWritePermission, kReadOnlyFileSystem };

class Diagnostics : public RunDirectories {
 protected:
  LaunchOptions Options(const std::string& directory) {
    LaunchOptions options;
    options.directory = directory;
    options.environment = {{"NUMORA_LPT1", kPortThatNamesNothing}};
    return options;
  }

  // Starts the program with its standard error in a file of a directory of its own.
  std::unique_ptr<ProgramProcess> Start(LaunchOptions options) {
    error_path_ = Directory() + "/stderr.txt";
    options.stderr_path = error_path_;
    auto program = std::make_unique<ProgramProcess>(options);
    EXPECT_TRUE(program->Started());
    return program;
  }

  // Waits for the end, which must come with the exit status.
  Streams Finish(ProgramProcess& program, int exit_status) {
    Outcome outcome = OutcomeOf(program, seconds(30));
    EXPECT_TRUE(outcome.exited) << outcome.output;
    EXPECT_EQ(outcome.exit_code, exit_status);
    return {outcome, ReadFile(error_path_)};
  }

  // Runs the program on the whole input; it ends with the exit status.
  Streams Run(const LaunchOptions& options, const std::string& input, int exit_status = kAfterReport) {
    std::unique_ptr<ProgramProcess> program = Start(options);
    program->Send(input);
    program->CloseInput();
    return Finish(*program, exit_status);
  }

  // A directory with the obstacle in place, or none (reported as skipped) where it cannot be made here.
  std::optional<std::string> Prepare(const char* name, Obstacle obstacle) {
    if (obstacle == Obstacle::kReadOnlyFileSystem) {
      std::optional<std::string> mounted = MountedOrSkipped(name, "size=64k");
      if (mounted && !RemountReadOnly(*mounted)) return std::nullopt;
      return mounted;
    }
    if (obstacle == Obstacle::kNoWritePermission && geteuid() == 0) {
      std::cout << "[ SKIPPED  ] " << name << ": permission bits do not bind root\n";
      return std::nullopt;
    }
    std::string directory = Directory();
    std::string pick_file = directory + "/lotto.tmp";
    switch (obstacle) {
      case Obstacle::kLink: EXPECT_EQ(symlink("/etc/passwd", pick_file.c_str()), 0); break;
      case Obstacle::kDirectory: EXPECT_EQ(mkdir(pick_file.c_str(), 0755), 0); break;
      case Obstacle::kNoWritePermission: EXPECT_EQ(chmod(directory.c_str(), 0555), 0); break;
      case Obstacle::kReadOnlyFileSystem: break;
    }
    return directory;
  }

 private:
  std::string error_path_;
};

// lotto.tmp cannot be opened for writing: the report as it always was, the cause on standard error.
struct FileCase {
  const char* name;
  Obstacle obstacle;
  const char* message;
  std::string cause;  // the line after "numora: "; "DIR" stands for the directory
};

TEST_F(Diagnostics, PickFileThatCannotBeWrittenTellsWhy) {
  const FileCase kCases[] = {
      {"a symbolic link", Obstacle::kLink, "Path/File access error", "lotto.tmp is a symbolic link; it is left alone"},
      {"a directory", Obstacle::kDirectory, "Path/File access error", "lotto.tmp is a directory; it is left alone"},
      {"a directory without write permission", Obstacle::kNoWritePermission, "Path/File access error",
       "lotto.tmp in DIR: Permission denied"},
      {"a read-only file system", Obstacle::kReadOnlyFileSystem, "Permission denied",
       "lotto.tmp in DIR: Read-only file system"},
  };
  for (const FileCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> directory = Prepare(c.name, c.obstacle);
    if (!directory) continue;
    Streams streams = Run(Options(*directory), kThreeSets);
    EXPECT_EQ(streams.outcome.output, UpToPrinterAnswer("3") + FatalReportBytes(c.message));
    std::string cause = c.cause;
    if (size_t at = cause.find("DIR"); at != std::string::npos) cause.replace(at, 3, *directory);
    EXPECT_EQ(streams.standard_error, "numora: " + cause + "\n");
  }
}

TEST_F(Diagnostics, DiskFullTellsWhichFile) {
  std::optional<std::string> directory = MountedOrSkipped("a full file system", "size=8k");
  if (!directory) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  Streams streams = Run(Options(*directory), "N\r1000\rN\rN\rN\rN\rN\r");
  EXPECT_EQ(streams.outcome.output, UpToPrinterAnswer("1000") + FatalReportBytes("Disk full"));
  EXPECT_EQ(streams.standard_error, "numora: disk full writing lotto.tmp\n");
}

TEST_F(Diagnostics, RemovedCurrentDirectoryTellsWhy) {
  std::string directory = Directory();
  std::unique_ptr<ProgramProcess> program = Start(Options(directory));
  program->Send("N\r3\r");
  ASSERT_TRUE(program->WaitForOutput("printer Y or N?", seconds(10))) << program->output();
  ASSERT_EQ(rmdir(directory.c_str()), 0);
  program->Send("N\rN\rN\rN\rN\r");
  program->CloseInput();
  Streams streams = Finish(*program, kAfterReport);
  EXPECT_EQ(streams.outcome.output, UpToPrinterAnswer("3") + FatalReportBytes("Device unavailable"));
  EXPECT_EQ(streams.standard_error, "numora: the current directory cannot be found; it may have been removed\n");
}

// A spooler's message may hold control characters of either set (a CSI is U+009B, or the byte 9B where the
// locale is not UTF-8): each shows as '?', and nothing else of the message changes.
TEST_F(Diagnostics, ControlCharactersOfASpoolersMessageAreShownAsQuestionMarks) {
  struct Case {
    const char* locale;
    std::string shown;
  };
  const Case kCases[] = {
      {"C.UTF-8", "queue ?1m \xc3\xa9t\xc3\xa9 ?2m ?[0m"},  // U+009B, and a lone byte 9B that is no character
      {"C", "queue \xc2?1m \xc3\xa9t\xc3\xa9 ?2m ?[0m"},   // the bytes 80..9F
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.locale);
    std::string directory = Directory();
    const std::string spooler = directory + "/spooler";
    std::ofstream(spooler) << "#!/bin/sh\ncat >/dev/null\n"
                              "printf 'queue \\302\\2331m \\303\\251t\\303\\251 \\2332m \\033[0m\\n' >&2\nexit 1\n";
    ASSERT_EQ(chmod(spooler.c_str(), 0755), 0);
    LaunchOptions options = Options(directory);
    options.environment = {{"NUMORA_LPT1", "|" + spooler}, {"LC_ALL", c.locale}};
    Streams streams = Run(options, "N\r1\rY\rN\rN\rN\rN\r");
    EXPECT_EQ(streams.standard_error, "numora: LPT1 (" + spooler + "): " + c.shown + "\nnumora: LPT1 (" + spooler +
                                          "): the command ended with exit status 1\n");
  }
}

TEST_F(Diagnostics, NothingIsAddedWithoutACauseOnThisMachine) {
  struct Case {
    const char* name;
    std::string input;
    int exit_status;
  };
  const Case kCases[] = {
      {"a normal end", "N\r0\rN\rN\rN\rN\rN\r", 0},
      {"answers asked again", "N\rabc\r1E39\r0\rN\rN\rN\rN\rN\r", 0},
      {"the break", "N\r12\x03", kAfterBreak},
      {"input that ends inside an answer", "N\r12", kAfterReport},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Streams streams = Run(Options(Directory()), c.input, c.exit_status);
    EXPECT_FALSE(streams.outcome.output.empty());
    EXPECT_EQ(streams.standard_error, "");
  }
}

TEST_F(Diagnostics, ClosedStandardErrorChangesNothingElse) {
  std::string directory = Directory();
  ASSERT_EQ(symlink("/etc/passwd", (directory + "/lotto.tmp").c_str()), 0);
  LaunchOptions options = Options(directory);
  options.close_stderr = true;
  ProgramProcess program(options);
  ASSERT_TRUE(program.Started());
  program.Send(kThreeSets);
  program.CloseInput();
  Outcome outcome = OutcomeOf(program, seconds(30));
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.exit_code, kAfterReport);
  EXPECT_EQ(outcome.output, UpToPrinterAnswer("3") + FatalReportBytes("Path/File access error"));
}

}  // namespace
}  // namespace faults

namespace e2e {
namespace {

constexpr std::string_view kShellLine = "user@host:~$ numora";

// A terminal that cannot show the screen: the report and the key wait as always, then, on the terminal
// given back, one line that says what to change.
TEST(TerminalDiagnostics, TerminalThatCannotShowTheScreenTellsWhy) {
  struct Case {
    const char* name;
    int columns, rows;
    std::string term;
    std::string line;
  };
  const Case kCases[] = {
      {"79 columns", 79, 24, "xterm-256color", "numora: the terminal is 79x24; NUMORA needs at least 80x24"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    options.columns = c.columns;
    options.rows = c.rows;
    options.term = c.term;
    options.preamble = std::string(kShellLine) + "\r\n";
    PtySession session(options);
    ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
    session.Send("N\r");
    ASSERT_TRUE(session.WaitForText(kHitAnyKey)) << session.Dump();
    EXPECT_TRUE(session.ScreenContains("Illegal function call in module KEMBRIX  at address ")) << session.Dump();
    ASSERT_TRUE(PressKeyUntilExit(session)) << session.Dump();
    EXPECT_EQ(session.ExitCode(), 1) << "the exit status after a report";
    EXPECT_FALSE(session.AltScreen());
    EXPECT_EQ(session.RowText(1), kShellLine) << session.Dump();
    EXPECT_EQ(session.RowText(2), c.line) << session.Dump();
    const std::string& output = session.Output();
    size_t at = output.find(c.line);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(output.find(c.line, at + 1), std::string::npos) << "written once";
    EXPECT_GT(at, output.rfind("\x1b[?1049l")) << "written after the terminal is given back";
    EXPECT_EQ(output.substr(at), c.line + "\r\n");
  }
}

// A terminal that declares it cannot move the cursor (TERM=dumb, or no TERM at all, as in Emacs' shell) is
// sent no escape sequence at all, not even a question: the start-up failure report in plain text, one line
// on standard error that says why and what to do, exit status 1, and no wait.
TEST(TerminalDiagnostics, ATerminalThatCannotMoveTheCursorGetsPlainTextAndNoWait) {
  constexpr char kWhatToDo[] =
      ": run numora in a terminal such as xterm, or redirect both standard input and standard output";
  struct Case {
    const char* name;
    std::string term;  // empty: TERM is not set
    std::string line;
  };
  const Case kCases[] = {
      {"TERM=dumb", "dumb", std::string("numora: TERM=dumb cannot move the cursor") + kWhatToDo},
      {"TERM not set", "", std::string("numora: TERM is not set, so the terminal cannot move the cursor") + kWhatToDo},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    options.term = c.term;
    options.colorterm.reset();
    PtySession session(options);
    ASSERT_TRUE(session.WaitForExit(std::chrono::milliseconds(3000))) << "the program waited" << session.Dump();
    EXPECT_EQ(session.ExitCode(), 1) << "the exit status after a start-up failure report";
    // The report, then the cause (the terminal's output processing turns each line feed into CR LF).
    EXPECT_EQ(session.Output(), "\r\r\nError during run-time initialization\r\r\n" + c.line + "\r\n")
        << "no escape sequence, the report and the cause";
  }
}

}  // namespace
}  // namespace e2e
