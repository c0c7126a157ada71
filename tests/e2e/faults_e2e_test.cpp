// End-to-end runs of the program when things go wrong: a full disk, a read-only directory, a pick file name
// taken by something else or removed by another program, a printer that fails, standard streams that are
// closed or go away, a terminal that hangs up, and a failure met while the ending closes the channels.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "reference/expected_output.h"
#include "support/fault_setup.h"
#include "support/program_run.h"
#include "support/pty_dialogue.h"
#include "support/pty_session.h"

namespace faults {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr milliseconds kPromptTime = seconds(10);
constexpr milliseconds kEndTime = seconds(30);
constexpr char kPortThatNamesNothing[] = "/nonexistent/numora-lp";
// Answers that decline everything after the printer question and end the program.
constexpr char kDeclineToEnd[] = "N\rN\rN\rN\r";

Outcome OutcomeOf(ProgramProcess& program) { return faults::OutcomeOf(program, kEndTime); }

// The exit status after an error report (0 is a normal end).
constexpr int kAfterReport = 1;

// Expects the program to have ended by itself with the exit status.
void ExpectEndedWith(const Outcome& outcome, int exit_status) {
  EXPECT_TRUE(outcome.exited) << "still running; output so far:\n" << outcome.output;
  EXPECT_EQ(outcome.exit_code, exit_status);
  EXPECT_EQ(outcome.signal, 0);
}

// Sets the program's file-size limit. libfaketime writes small shared-memory files of its own when the program
// starts, and a limit below their size would stop it there: such runs keep the real clock.
void LimitFileSize(LaunchOptions& options, std::optional<rlim_t> limit) {
  constexpr rlim_t kClockFilesRoom = 512;
  options.file_size_limit = limit;
  if (limit && *limit < kClockFilesRoom) options.frozen_time.clear();
}

// Where a terminal that hangs up finds the program waiting.
struct HangupCase {
  const char* name;
  bool report_waits;  // lotto.tmp is a directory, so the program waits for a key below its report
};
constexpr HangupCase kHangupCases[] = {{"at the count question", false}, {"at the key wait of a report", true}};

// Runs the program in directories of its own, with a printer port that names nothing unless a test gives one.
class Faults : public RunDirectories {
 protected:
  // The launch in directory with LPT1 on port.
  LaunchOptions Options(const std::string& directory, const std::string& port = kPortThatNamesNothing) {
    LaunchOptions options;
    options.directory = directory;
    options.environment = {{"NUMORA_LPT1", port}};
    return options;
  }

  // Runs the program on the whole input and waits for its end.
  Outcome Run(const LaunchOptions& options, const std::string& input) {
    ProgramProcess program(options);
    EXPECT_TRUE(program.Started());
    program.Send(input);
    program.CloseInput();
    return OutcomeOf(program);
  }

  void CloseTerminalAndWaitForTheEnd(const HangupCase& c, bool hangup_ignored);
};

// A disk that fills while the sets are written: a file-size limit (EFBIG) or a full file system (ENOSPC).
struct DiskCase {
  const char* name;
  std::optional<rlim_t> file_size_limit;
  const char* tmpfs_options;  // a tmpfs of this size as the directory, or nullptr
  const char* count;
  size_t kept;  // the bytes of the pick file that reached it before the disk was full
};

TEST_F(Faults, DiskFullWhileThePickFileIsWrittenKeepsWhatWasFlushed) {
  const DiskCase kCases[] = {
      {"limit at a block boundary", 4096, nullptr, "1000", 4096},
      {"limit inside a block: the short write", 4000, nullptr, "1000", 4000},
      {"no room at all", 0, nullptr, "1000", 0},
      {"no room for the few lines written at the close", 0, nullptr, "3", 0},
      {"a full file system", std::nullopt, "size=8k", "1000", 8192},
  };
  const std::string all_sets = PickFileBytes(NoonSets(1000));
  for (const DiskCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string directory;
    if (c.tmpfs_options != nullptr) {
      std::optional<std::string> mounted = MountedOrSkipped(c.name, c.tmpfs_options);
      if (!mounted) continue;
      directory = *mounted;
    } else {
      directory = Directory();
    }
    LaunchOptions options = Options(directory);
    LimitFileSize(options, c.file_size_limit);
    Outcome outcome = Run(options, std::string("N\r") + c.count + "\rN\r" + kDeclineToEnd + "N\r");
    ExpectEndedWith(outcome, kAfterReport);
    EXPECT_EQ(outcome.output, UpToPrinterAnswer(c.count) + FatalReportBytes("Disk full"));
    EXPECT_EQ(ReadFile(directory + "/lotto.tmp"), all_sets.substr(0, c.kept));
  }
}

// A directory in which lotto.tmp cannot be written.
struct DirectoryCase {
  const char* name;
  bool read_only_mount;  // a read-only file system (else a directory without write permission)
  bool old_pick_file;
  const char* message;
};

TEST_F(Faults, DirectoryThatCannotBeWrittenReportsTheOpensError) {
  const DirectoryCase kCases[] = {
      {"read-only file system, no pick file yet", true, false, "Permission denied"},
      {"read-only file system, a pick file from before", true, true, "Permission denied"},
      {"directory without write permission", false, false, "Path/File access error"},
  };
  const std::string old_contents = "old pick file\r\n";
  for (const DirectoryCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string directory;
    if (c.read_only_mount) {
      std::optional<std::string> mounted = MountedOrSkipped(c.name, "size=64k");
      if (!mounted) continue;
      directory = *mounted;
      if (c.old_pick_file) std::ofstream(directory + "/lotto.tmp", std::ios::binary) << old_contents;
      ASSERT_TRUE(RemountReadOnly(directory));
    } else {
      if (geteuid() == 0) {
        std::cout << "[ SKIPPED  ] " << c.name << ": permission bits do not bind root\n";
        continue;
      }
      directory = Directory();
      ASSERT_EQ(chmod(directory.c_str(), 0555), 0);
    }
    Outcome outcome = Run(Options(directory), std::string("N\r3\rN\r") + kDeclineToEnd + "N\r");
    ExpectEndedWith(outcome, kAfterReport);
    EXPECT_EQ(outcome.output, UpToPrinterAnswer("3") + FatalReportBytes(c.message));
    if (c.old_pick_file) {
      EXPECT_EQ(ReadFile(directory + "/lotto.tmp"), old_contents);
    } else {
      EXPECT_FALSE(FileExists(directory + "/lotto.tmp"));
    }
  }
}

// Something that is not a writable regular file stands under the name lotto.tmp.
struct TakenNameCase {
  const char* name;
  std::function<void(const std::string& directory)> prepare;
  std::function<void(const std::string& directory)> check;  // what was there is left as it was
  bool needs_non_root = false;
};

TEST_F(Faults, PickFileNameTakenByAnotherKindIsAPathFileAccessError) {
  const std::string kept = "the link's target, byte for byte\r\n\x1a\xff";
  std::optional<int> fifo_reader;
  const TakenNameCase kCases[] = {
      {"a directory", [](const std::string& d) { ASSERT_EQ(mkdir((d + "/lotto.tmp").c_str(), 0755), 0); },
       [](const std::string& d) { EXPECT_TRUE(std::filesystem::is_directory(d + "/lotto.tmp")); }},
      {"a read-only file",
       [&](const std::string& d) {
         std::ofstream(d + "/lotto.tmp", std::ios::binary) << kept;
         ASSERT_EQ(chmod((d + "/lotto.tmp").c_str(), 0444), 0);
       },
       [&](const std::string& d) { EXPECT_EQ(ReadFile(d + "/lotto.tmp"), kept); }, true},
      {"a link to a file",
       [&](const std::string& d) {
         std::ofstream(d + "/target", std::ios::binary) << kept;
         ASSERT_EQ(symlink((d + "/target").c_str(), (d + "/lotto.tmp").c_str()), 0);
       },
       [&](const std::string& d) {
         EXPECT_EQ(ReadFile(d + "/target"), kept);
         EXPECT_TRUE(std::filesystem::is_symlink(d + "/lotto.tmp"));
       }},
      {"a link to nothing",
       [](const std::string& d) { ASSERT_EQ(symlink((d + "/absent").c_str(), (d + "/lotto.tmp").c_str()), 0); },
       [](const std::string& d) { EXPECT_FALSE(FileExists(d + "/absent")); }},
      {"a FIFO nobody reads", [](const std::string& d) { ASSERT_EQ(mkfifo((d + "/lotto.tmp").c_str(), 0644), 0); },
       [](const std::string& d) { EXPECT_TRUE(std::filesystem::is_fifo(d + "/lotto.tmp")); }},
      {"a FIFO with a reader",
       [&](const std::string& d) {
         ASSERT_EQ(mkfifo((d + "/lotto.tmp").c_str(), 0644), 0);
         fifo_reader = open((d + "/lotto.tmp").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         ASSERT_GE(*fifo_reader, 0);
       },
       [&](const std::string&) {
         char byte;
         EXPECT_LE(read(*fifo_reader, &byte, 1), 0) << "bytes went into the FIFO";
         close(*fifo_reader);
       }},
  };
  for (const TakenNameCase& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.needs_non_root && geteuid() == 0) {
      std::cout << "[ SKIPPED  ] " << c.name << ": permission bits do not bind root\n";
      continue;
    }
    std::string directory = Directory();
    ASSERT_NO_FATAL_FAILURE(c.prepare(directory));
    Outcome outcome = Run(Options(directory), std::string("N\r3\rN\r") + kDeclineToEnd + "N\r");
    ExpectEndedWith(outcome, kAfterReport);
    EXPECT_EQ(outcome.output, UpToPrinterAnswer("3") + FatalReportBytes("Path/File access error"));
    c.check(directory);
  }
}

// Another program changes lotto.tmp while a question waits: the report, and the cause in plain words
// on standard error.
struct ChangedCase {
  const char* name;
  const char* review_answer;
  std::function<void(const std::string& directory)> change;
  const char* message;
  const char* cause;  // the line after "numora: "; "DIR" stands for the directory; empty for none
  bool own_mount = false;  // the directory is a file system of its own
  bool sets_shown = false;  // the review shows the three sets before it meets the change
};

TEST_F(Faults, PickFileChangedByAnotherProgramWhileAQuestionWaits) {
  auto remove_it = [](const std::string& d) { ASSERT_EQ(unlink((d + "/lotto.tmp").c_str()), 0); };
  auto directory_instead = [](const std::string& d) {
    ASSERT_EQ(unlink((d + "/lotto.tmp").c_str()), 0);
    ASSERT_EQ(mkdir((d + "/lotto.tmp").c_str(), 0755), 0);
  };
  auto link_instead = [](const std::string& d) {
    std::ofstream(d + "/other", std::ios::binary) << "other";
    ASSERT_EQ(unlink((d + "/lotto.tmp").c_str()), 0);
    ASSERT_EQ(symlink((d + "/other").c_str(), (d + "/lotto.tmp").c_str()), 0);
  };
  auto read_only = [](const std::string& d) { ASSERT_TRUE(RemountReadOnly(d)); };
  auto directory_gone = [](const std::string& d) {
    ASSERT_EQ(unlink((d + "/lotto.tmp").c_str()), 0);
    ASSERT_EQ(rmdir(d.c_str()), 0);
  };
  auto long_line_added = [](const std::string& d) {
    std::ofstream(d + "/lotto.tmp", std::ios::binary | std::ios::app) << std::string(40000, 'x');
  };
  const ChangedCase kCases[] = {
      {"removed before the delete", "N", remove_it, "File not found",
       "deleting lotto.tmp in DIR: No such file or directory"},
      {"removed before the review reads it", "Y", remove_it, "File not found",
       "lotto.tmp in DIR: No such file or directory"},
      {"a directory before the delete", "N", directory_instead, "File not found",
       "deleting lotto.tmp is a directory; it is left alone"},
      {"a directory before the review reads it", "Y", directory_instead, "Path/File access error",
       "lotto.tmp is a directory; it is left alone"},
      {"a link before the review reads it", "Y", link_instead, "Path/File access error",
       "lotto.tmp is a symbolic link; it is left alone"},
      {"the file system made read-only before the delete", "N", read_only, "Path/File access error",
       "deleting lotto.tmp in DIR: Read-only file system", true},
      {"the current directory removed before the delete", "N", directory_gone, "Device unavailable",
       "the current directory cannot be found; it may have been removed"},
      {"a line longer than a text can hold added", "Y", long_line_added, "Illegal function call", "", false,
       true},
  };
  for (const ChangedCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string directory;
    if (c.own_mount) {
      std::optional<std::string> mounted = MountedOrSkipped(c.name, "size=64k");
      if (!mounted) continue;
      directory = *mounted;
    } else {
      directory = Directory();
    }
    LaunchOptions options = Options(directory);
    // Standard error goes to a directory of its own, which the change leaves alone.
    options.stderr_path = Directory() + "/stderr.txt";
    ProgramProcess program(options);
    ASSERT_TRUE(program.Send("N\r3\rN\r"));
    ASSERT_TRUE(program.WaitForOutput(Asked(kReviewPrompt), kPromptTime)) << program.output();
    ASSERT_NO_FATAL_FAILURE(c.change(directory));
    program.Send(std::string(c.review_answer) + "\r" + kDeclineToEnd);
    program.CloseInput();
    Outcome outcome = OutcomeOf(program);
    ExpectEndedWith(outcome, kAfterReport);
    std::string before_report = UpToPrinterAnswer("3") + Answered(kReviewPrompt, c.review_answer);
    if (c.sets_shown) before_report += ReviewBytes(NoonSets(3), {});
    if (std::string(c.review_answer) == "N") {
      // The delete comes after the continue question, at the end of the pick run.
      before_report =
          BuildExpectedRun({.passes = {{.count = "3", .sets = 3, .next = "N"}}}, HundredthsOfDay(kNoon)).output;
    }
    EXPECT_EQ(outcome.output, before_report + FatalReportBytes(c.message));
    std::string cause = c.cause;
    if (size_t at = cause.find("DIR"); at != std::string::npos) cause.replace(at, 3, directory);
    EXPECT_EQ(ReadFile(options.stderr_path), cause.empty() ? "" : "numora: " + cause + "\n");
  }
}

TEST_F(Faults, PrinterThatFailsWhileTheManualWaitsReportsItsError) {
  enum class Trouble { kLineHangsUp, kSpoolerStopsReading, kNoRoom };
  struct PrinterCase {
    const char* name;
    Trouble trouble;
    const char* message;
  };
  const PrinterCase kCases[] = {
      {"a serial line that hangs up", Trouble::kLineHangsUp, "Device fault"},
      {"a spooler that stopped reading", Trouble::kSpoolerStopsReading, "Device I/O error"},
      {"a device with no room", Trouble::kNoRoom, "Out of paper"},
  };
  for (const PrinterCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string directory = Directory();
    PtyPrinter line;
    std::string port = "/dev/full";
    std::function<void()> fail = [] {};
    if (c.trouble == Trouble::kLineHangsUp) {
      ASSERT_FALSE(line.path().empty());
      port = line.path();
      fail = [&] { line.Disconnect(); };
    } else if (c.trouble == Trouble::kSpoolerStopsReading) {
      // The spooler closes its input and only then leaves a mark, so the program's writes meet no reader.
      std::ofstream(directory + "/spool", std::ios::binary) << "#!/bin/sh\nexec 0<&-\n: > \"$1\"\n";
      ASSERT_EQ(chmod((directory + "/spool").c_str(), 0755), 0);
      port = "|" + directory + "/spool " + directory + "/stopped";
      fail = [&] { ASSERT_TRUE(AppearsWithin(directory + "/stopped", kPromptTime)); };
    }
    ProgramProcess program(Options(directory, port));
    ASSERT_TRUE(program.Send("Y\r"));
    ASSERT_TRUE(program.WaitForOutput(Asked(kReadyPrompt), kPromptTime)) << program.output();
    ASSERT_NO_FATAL_FAILURE(fail());
    program.Send("\rN\r3\rN\r" + std::string(kDeclineToEnd) + "N\r");
    program.CloseInput();
    Outcome outcome = OutcomeOf(program);
    ExpectEndedWith(outcome, kAfterReport);
    EXPECT_EQ(outcome.output,
              Answered(kManualPrompt, "Y") + Answered(kReadyPrompt, "") + FatalReportBytes(c.message));
  }
}

TEST_F(Faults, FailureWhileTheEndingClosesKeepsTheFirstReport) {
  // The printer refuses the first set; the ending then closes the pick file holding that set's lines.
  struct EndingCase {
    const char* name;
    std::optional<rlim_t> file_size_limit;
    std::string pick_file;
  };
  const EndingCase kCases[] = {
      {"the buffered lines reach the pick file", std::nullopt, PickFileBytes(NoonSets(1))},
      {"the pick file's disk is full as well", 0, ""},
  };
  for (const EndingCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string directory = Directory();
    LaunchOptions options = Options(directory, "/dev/full");
    LimitFileSize(options, c.file_size_limit);
    Outcome outcome = Run(options, std::string("N\r3\rY\r") + kDeclineToEnd + "N\r");
    ExpectEndedWith(outcome, kAfterReport);
    EXPECT_EQ(outcome.output, Answered(kManualPrompt, "N") + BannerBytes() + Answered(kCountPrompt, "3") +
                                  Answered(kPrinterPrompt, "Y") + FatalReportBytes("Out of paper"));
    EXPECT_EQ(ReadFile(directory + "/lotto.tmp"), c.pick_file);
  }
}

// Standard streams that are closed or refuse every write: the program ends by itself, with the exit status
// of a report also where the report cannot be seen.
struct StreamsCase {
  const char* name;
  InputKind input;
  OutputKind output;
  bool close_stderr;
  const char* report;  // the report on standard output when that is the test's pipe, or nullptr
  int exit_status;
  const char* cause = "";  // what standard error says
};

TEST_F(Faults, StandardStreamsThatCannotBeUsedEndTheProgram) {
  const StreamsCase kCases[] = {
      // A closed stream is /dev/null to the program: the run ends normally.
      {"standard output closed", InputKind::kPipe, OutputKind::kClosed, false, nullptr, 0},
      {"standard output on a full device", InputKind::kPipe, OutputKind::kFull, false, nullptr, kAfterReport,
       "numora: standard output: No space left on device\n"},
      {"standard output open for reading only", InputKind::kPipe, OutputKind::kReadOnly, false, nullptr, kAfterReport,
       "numora: standard output: Bad file descriptor\n"},
      {"standard input closed", InputKind::kClosed, OutputKind::kPipe, false, "Input past end of file", kAfterReport},
      {"all three closed", InputKind::kClosed, OutputKind::kClosed, true, nullptr, kAfterReport},
  };
  for (const StreamsCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string directory = Directory();
    LaunchOptions options = Options(directory);
    options.input = c.input;
    options.output = c.output;
    options.close_stderr = c.close_stderr;
    if (!c.close_stderr) options.stderr_path = directory + "/stderr.txt";
    Outcome outcome = Run(options, std::string("N\r3\rN\rY\r") + kDeclineToEnd);
    ExpectEndedWith(outcome, c.exit_status);
    if (!c.close_stderr) {
      EXPECT_EQ(ReadFile(directory + "/stderr.txt"), c.cause);
    }
    if (c.report != nullptr) {
      EXPECT_EQ(outcome.output, Asked(kManualPrompt) + FatalReportBytes(c.report));
    }
    EXPECT_FALSE(FileExists(directory + "/lotto.tmp"));
  }
}

// Another program sharing the input pipe may leave it non-blocking: an empty pipe is then no end of the input.
TEST_F(Faults, StandardInputLeftNonBlockingIsWaitedFor) {
  std::string directory = Directory();
  LaunchOptions options = Options(directory);
  options.input_non_blocking = true;
  ProgramProcess program(options);
  ASSERT_TRUE(program.WaitForOutput(Asked(kManualPrompt), kPromptTime));
  std::this_thread::sleep_for(milliseconds(200));  // the program finds the pipe empty for a while
  program.Send(std::string("N\r3\rN\r") + kDeclineToEnd);
  program.CloseInput();
  Outcome outcome = OutcomeOf(program);
  ExpectEndedWith(outcome, 0);
  EXPECT_EQ(outcome.output,
            BuildExpectedRun({.passes = {{.count = "3", .sets = 3, .next = "N"}}}, HundredthsOfDay(kNoon)).output);
}

TEST_F(Faults, ReaderThatGoesAwayEndsTheProgramAndKeepsThePickFile) {
  // 100000 sets shown ten lines a page: 20000 pauses to answer, far more output than a pipe holds. The sets
  // are all written before the review shows the first of them.
  const std::string to_review = "N\r100000\rN\rY\r";
  const std::string after_review = std::string(20000, '\r') + "N\rN\rN\r";
  const std::string sets = PickFileBytes(NoonSets(100000));
  struct ReaderCase {
    const char* name;
    bool gone_at_start;  // the reader is gone before the program starts; else it goes at the first pause
  };
  const ReaderCase kCases[] = {{"gone before the program starts", true}, {"gone during the review", false}};
  for (const ReaderCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string directory = Directory();
    LaunchOptions options = Options(directory);
    if (c.gone_at_start) {
      // Every answer is there from the start, so the program meets the lost output only once it has
      // more to write than it holds back.
      options.input = InputKind::kFile;
      options.input_file = directory + "/answers";
      std::ofstream(options.input_file, std::ios::binary) << to_review + after_review;
    }
    ProgramProcess program(options);
    if (c.gone_at_start) {
      program.CloseOutput();
    } else {
      ASSERT_TRUE(program.Send(to_review));
      ASSERT_TRUE(program.WaitForOutput(kPausePrompt, kPromptTime)) << program.output();
      program.CloseOutput();
      program.Send(after_review);
      program.CloseInput();
    }
    Outcome outcome = OutcomeOf(program);
    ExpectEndedWith(outcome, kAfterReport);
    EXPECT_TRUE(ReadFile(directory + "/lotto.tmp") == sets) << "the pick file is not whole";
  }
}

TEST_F(Faults, HangupSignalEndsTheProgramWithTheTerminalGivenBack) {
  for (const HangupCase& c : kHangupCases) {
    SCOPED_TRACE(c.name);
    e2e::PtyOptions pty_options;
    pty_options.extra_environment = {std::string("NUMORA_LPT1=") + kPortThatNamesNothing};
    if (c.report_waits) {
      pty_options.prepare = [](const std::string& d) { ASSERT_EQ(mkdir((d + "/lotto.tmp").c_str(), 0755), 0); };
    }
    e2e::PtySession session(pty_options);
    ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
    if (c.report_waits) {
      session.Send("1\rN\r");
      ASSERT_TRUE(session.WaitForText(kHitAnyKey)) << session.Dump();
    }
    ASSERT_EQ(kill(session.Pid(), SIGHUP), 0);
    ASSERT_TRUE(session.WaitForExit()) << session.Dump();
    EXPECT_EQ(session.ExitCode(), 128 + SIGHUP) << session.Dump();
    EXPECT_TRUE(e2e::SameTerminalModes(session.TermiosAtStart(), session.TermiosNow()))
        << "at start: " << e2e::DescribeTermios(session.TermiosAtStart())
        << "\nat end:   " << e2e::DescribeTermios(session.TermiosNow());
    EXPECT_FALSE(session.AltScreen()) << session.Dump();
  }
}

// Starts the program on a terminal of its own, brings it to the case's wait and closes the terminal's master
// side: the kernel hangs the terminal up (SIGHUP, and EIO on every read and write of it).
void Faults::CloseTerminalAndWaitForTheEnd(const HangupCase& c, bool hangup_ignored) {
  std::string directory = Directory();
  if (c.report_waits) {
    ASSERT_EQ(mkdir((directory + "/lotto.tmp").c_str(), 0755), 0);
  }
  LaunchOptions options = Options(directory);
  options.terminal = e2e::TerminalOptions{};
  options.hangup_ignored = hangup_ignored;
  ProgramProcess program(options);
  ASSERT_TRUE(program.WaitForOutput("Manual printed out", kPromptTime)) << program.output();
  program.Send("N\r");
  ASSERT_TRUE(program.WaitForOutput("How many quick pick", kPromptTime)) << program.output();
  if (c.report_waits) {
    program.Send("1\rN\r");
    ASSERT_TRUE(program.WaitForOutput(kHitAnyKey, kPromptTime)) << program.output();
  }
  program.CloseTerminal();  // the master side closed: the kernel hangs the terminal up
  ASSERT_TRUE(program.WaitForExit(kEndTime)) << "still running after the hangup";
  if (hangup_ignored) {
    // The lost terminal ends the answer ("Input past end of file"), or the key wait of the report.
    EXPECT_EQ(program.exit_code(), kAfterReport) << "signal " << program.term_signal();
  } else {
    // SIGHUP ends it (128 + SIGHUP), or the lost terminal is seen first.
    EXPECT_TRUE(program.exit_code() == 128 + SIGHUP || program.exit_code() == kAfterReport)
        << "exit " << program.exit_code() << ", signal " << program.term_signal();
  }
}

TEST_F(Faults, TerminalThatGoesAwayEndsTheProgram) {
  for (bool hangup_ignored : {false, true}) {
    for (const HangupCase& c : kHangupCases) {
      SCOPED_TRACE(std::string(c.name) + (hangup_ignored ? ", started with SIGHUP ignored" : ""));
      ASSERT_NO_FATAL_FAILURE(CloseTerminalAndWaitForTheEnd(c, hangup_ignored));
    }
  }
}

}  // namespace
}  // namespace faults
