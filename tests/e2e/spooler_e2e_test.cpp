// End-to-end printing through a real print spooler: a private CUPS scheduler with raw queues that keep
// each job's bytes, the program printing through lp and lpr, by default and by NUMORA_LPT1; the jobs the
// scheduler refuses, a scheduler that does not answer, and the break while the program waits for it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "reference/expected_output.h"
#include "support/print_answers.h"
#include "support/print_scheduler.h"
#include "support/program_run.h"
#include "support/pty_dialogue.h"
#include "support/pty_session.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// One pick run of count sets, printed, nothing else shown; next is the continue answer.
PassAnswers PrintedPass(int count, const std::string& next) {
  PassAnswers pass;
  pass.count = std::to_string(count);
  pass.sets = count;
  pass.printer = "Y";
  pass.next = next;
  return pass;
}

// The bytes the printer gets for each pick run of the script: its set lines, each with its line end.
std::vector<std::string> PrintedJobs(const RunScript& script, const std::string& frozen_time) {
  ReferenceGenerator generator;
  Tally tally{};
  uint16_t clock_word = ClockWord(HundredthsOfDay(frozen_time));
  std::vector<std::string> jobs;
  for (const PassAnswers& pass : script.passes) {
    std::string job;
    for (int set = 0; set < pass.sets; ++set) job += SetLine(generator.DrawSet(clock_word, tally)) + "\r\n";
    jobs.push_back(job);
  }
  return jobs;
}

class SpoolerRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program's lp finds its queue only through the scheduler and the options of the test.
    for (const char* variable : {"NUMORA_LPT1", "LPDEST", "PRINTER"}) unsetenv(variable);
    std::string why_not;
    if (!scheduler_.Start(why_not)) GTEST_SKIP() << why_not;
    ASSERT_TRUE(scheduler_.AddQueue("numora-raw"));
    ASSERT_TRUE(scheduler_.AddQueue("numora-rejecting", false));
  }

  // Runs the script with LPT1 set to lpt1 (unset when empty) and the scheduler's environment.
  ProgramRun Run(const RunScript& script, const std::string& lpt1, std::string& errors) {
    RunOptions options;
    options.environment = scheduler_.Environment();
    if (!lpt1.empty()) options.environment["NUMORA_LPT1"] = lpt1;
    ExpectedRun expected = BuildExpectedRun(script, HundredthsOfDay(options.frozen_time));
    expected_output_ = expected.output;
    options.capture_errors = true;
    ProgramRun run = RunWithInput(InputOf(expected.answers, "\n"), options);
    errors = run.errors;
    return run;
  }

  PrintScheduler scheduler_;
  std::string expected_output_;
};

TEST_F(SpoolerRun, EachPickRunIsOneJobWithTheExactBytes) {
  RunScript script;
  script.passes = {PrintedPass(2, ""), PrintedPass(1, "N")};
  const std::vector<std::string> expected_jobs = PrintedJobs(script, RunOptions{}.frozen_time);
  const char* commands[] = {"|lp -d numora-raw -o raw", "|lpr -P numora-raw -l"};
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    if (std::string(command).find("lpr") != std::string::npos && access("/usr/bin/lpr", X_OK) != 0) {
      ADD_FAILURE() << "lpr is not installed (Debian package cups-bsd)";
      continue;
    }
    size_t before = scheduler_.Jobs().size();
    std::string errors;
    ProgramRun run = Run(script, command, errors);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, expected_output_);
    EXPECT_EQ(errors, "");
    ASSERT_TRUE(scheduler_.WaitForJobs(before + 2));
    std::vector<std::string> jobs = scheduler_.Jobs();
    EXPECT_EQ(std::vector<std::string>(jobs.begin() + static_cast<long>(before), jobs.end()), expected_jobs);
  }
}

TEST_F(SpoolerRun, Lpt1NotSetPrintsOnTheDefaultQueue) {
  if (access("/dev/lp0", F_OK) == 0) GTEST_SKIP() << "this machine has /dev/lp0, which is then LPT1";
  ASSERT_TRUE(scheduler_.SetDefault("numora-raw"));
  RunScript script;
  script.passes = {PrintedPass(3, "N")};
  std::string errors;
  ProgramRun run = Run(script, "", errors);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, expected_output_);
  EXPECT_EQ(errors, "");
  ASSERT_TRUE(scheduler_.WaitForJobs(1));
  EXPECT_EQ(scheduler_.Jobs(), PrintedJobs(script, RunOptions{}.frozen_time));  // a raw queue: bytes unchanged
}

// On the default queue and on queue:NAME the program's own text filter makes the pages: a job that holds
// only the manual is one sheet, not a second blank one for the line end after its closing form feed. A
// command of NUMORA_LPT1 gets every byte, so there that line end starts a page of its own.
TEST_F(SpoolerRun, ManualAloneIsOneSheetOnTheDefaultQueueAndANamedQueue) {
  if (access("/usr/lib/cups/filter/texttopdf", X_OK) != 0) {
    GTEST_SKIP() << "no text filter (Debian package cups-filters)";
  }
  ASSERT_TRUE(scheduler_.AddTextQueue("numora-text"));
  ASSERT_TRUE(scheduler_.SetDefault("numora-text"));
  struct Case {
    const char* name;
    std::string lpt1;
    std::string input;
    int pages;
  };
  const Case kCases[] = {
      {"the manual alone", "", print_answers::kManualAlone, 1},
      {"the manual and two sets", "", print_answers::kManualAndTwoSetsPrinted, 2},
      {"the manual alone on queue:NAME", "queue:numora-text", print_answers::kManualAlone, 1},
      {"the manual and two sets on queue:NAME", "queue:numora-text", print_answers::kManualAndTwoSetsPrinted, 2},
      {"the manual alone through a command", "|lp -t NUMORA -o cpi=12 -o lpi=8", print_answers::kManualAlone, 2},
  };
  const bool lp0 = access("/dev/lp0", F_OK) == 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (lp0 && c.lpt1.empty()) {
      std::cerr << "skipped \"" << c.name << "\": this machine has /dev/lp0, which is then LPT1\n";
      continue;
    }
    RunOptions options;
    options.environment = scheduler_.Environment();
    if (!c.lpt1.empty()) options.environment["NUMORA_LPT1"] = c.lpt1;
    options.capture_errors = true;
    size_t before = scheduler_.Jobs().size();
    ProgramRun run = RunWithInput(c.input, options);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.errors, "");
    ASSERT_TRUE(scheduler_.WaitForJobs(before + 1));
    EXPECT_EQ(PrintScheduler::PageCount(scheduler_.Jobs().back()), c.pages);
  }
}

// Started by a parent that left SIGCHLD ignored: the program still waits for lp, and ends as soon as it has
// handed the job on (no "Device timeout" after the busy limit).
TEST_F(SpoolerRun, ParentThatIgnoresSigchldChangesNothing) {
  RunScript script;
  script.passes = {PrintedPass(2, "N")};
  RunOptions options;
  options.environment = scheduler_.Environment();
  options.environment["NUMORA_LPT1"] = "|lp -d numora-raw -o raw";
  options.child_signal_ignored = true;
  options.capture_errors = true;
  options.timeout_seconds = 20;  // below the busy limit: a run that waits for it fails here
  ExpectedRun expected = BuildExpectedRun(script, HundredthsOfDay(options.frozen_time));
  ProgramRun run = RunWithInput(InputOf(expected.answers, "\n"), options);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, expected.output);
  EXPECT_EQ(run.errors, "");
  ASSERT_TRUE(scheduler_.WaitForJobs(1));
  EXPECT_EQ(scheduler_.Jobs(), PrintedJobs(script, options.frozen_time));
}

// A job the scheduler refuses: the report at the close of the pick run, lp's own words on standard error.
TEST_F(SpoolerRun, RefusedJobIsADeviceIoErrorWithTheSpoolersMessage) {
  if (access("/dev/lp0", F_OK) == 0) GTEST_SKIP() << "this machine has /dev/lp0, which is then LPT1";
  struct Case { std::string lpt1; std::string command; std::string message; };
  const Case cases[] = {
      {"|lp -d nosuch -o raw", "lp -d nosuch -o raw", "lp: Error - The printer or class does not exist."},
      {"|lp -d numora-rejecting -o raw", "lp -d numora-rejecting -o raw",
       "lp: Destination \"numora-rejecting\" is not accepting jobs."},
      {"|lp -o raw", "lp -o raw", "lp: Error - No default destination."},
      {"", "lp -t NUMORA -o cpi=12 -o lpi=8", "lp: Error - No default destination."},  // the default, no queue
      {"queue:nosuch", "lp -t NUMORA -d nosuch -o cpi=12 -o lpi=8", "lp: Error - The printer or class does not exist."},
  };
  RunScript script;
  script.passes = {PrintedPass(1, "N")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::string errors;
    ProgramRun run = Run(script, c.lpt1, errors);
    EXPECT_EQ(run.exit_code, 1) << "the exit status after a report";
    EXPECT_EQ(MaskPlace(run.output), expected_output_ + FatalReportBytes("Device I/O error"));
    EXPECT_EQ(errors, "numora: LPT1 (" + c.command + "): " + c.message + "\nnumora: LPT1 (" + c.command +
                          "): the command ended with exit status 1\n");
  }
  EXPECT_TRUE(scheduler_.Jobs().empty());
}

// A scheduler that does not answer (stopped): after the busy limit "Device timeout", with lp left running,
// so that the job still arrives once the scheduler goes on. Takes the real 30 seconds.
TEST_F(SpoolerRun, SchedulerThatDoesNotAnswerIsADeviceTimeoutAfter30Seconds) {
  scheduler_.Freeze();
  RunScript script;
  script.passes = {PrintedPass(1, "N")};
  std::string errors;
  ProgramRun run;
  Clock::duration took{};
  // Now and then lp gives up on a stopped scheduler by itself within seconds; the program then rightly
  // reports lp's failure, but the wait this test is about did not happen, so it is tried again.
  for (int attempt = 1; attempt <= 3; ++attempt) {
    Clock::time_point start = Clock::now();
    run = Run(script, "|lp -d numora-raw -o raw", errors);
    took = Clock::now() - start;
    if (took >= seconds(30) || errors.find("no progress") != std::string::npos) break;
    std::cerr << "lp gave up on the stopped scheduler by itself after "
              << std::chrono::duration_cast<milliseconds>(took).count() << " ms: " << errors << "trying again\n";
  }
  EXPECT_EQ(run.exit_code, 1) << "the exit status after a report";
  EXPECT_GE(took, seconds(30));
  EXPECT_LT(took, seconds(45));
  EXPECT_EQ(MaskPlace(run.output), expected_output_ + FatalReportBytes("Device timeout"));
  EXPECT_EQ(errors, "numora: LPT1 (lp -d numora-raw -o raw): no progress for 30 seconds\n"
                    "numora: LPT1 (lp -d numora-raw -o raw): the command is left running, and its job may not have "
                    "arrived\n");
  scheduler_.Thaw();
  ASSERT_TRUE(scheduler_.WaitForJobs(1, milliseconds(30000)));
  EXPECT_EQ(scheduler_.Jobs(), PrintedJobs(script, RunOptions{}.frozen_time));
}

// Ctrl-C while the program waits for a scheduler that does not answer: the break at once, the key wait,
// and the terminal given back as found.
TEST_F(SpoolerRun, BreakEndsTheWaitForTheSchedulerAtOnce) {
  scheduler_.Freeze();
  e2e::PtyOptions options;
  options.extra_environment = {"NUMORA_LPT1=|lp -d numora-raw -o raw", "CUPS_SERVER=" + scheduler_.server()};
  e2e::PtySession session(options);
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
  session.Send("1\r");
  ASSERT_TRUE(session.WaitForText(e2e::kPrinterPrompt)) << session.Dump();
  session.Send("Y\r");
  for (std::string_view prompt : {e2e::kReviewPrompt, e2e::kStatsPrompt, e2e::kSixPrompt, e2e::kContinuePrompt}) {
    ASSERT_TRUE(session.WaitForText(e2e::Trimmed(prompt))) << session.Dump();
    session.Send("N\r");
  }
  session.Settle(milliseconds(1000));  // the program now waits for lp at the close of the pick run
  ASSERT_FALSE(session.ScreenContains("*Break*"));
  Clock::time_point pressed = Clock::now();
  session.Send(e2e::keys::kCtrlC);
  ASSERT_TRUE(session.WaitForText("*Break*", milliseconds(5000))) << session.Dump();
  EXPECT_LT(Clock::now() - pressed, milliseconds(3000));
  ASSERT_TRUE(session.WaitForText(kHitAnyKey)) << session.Dump();
  ASSERT_TRUE(e2e::PressKeyUntilExit(session)) << session.Dump();
  EXPECT_EQ(session.ExitCode(), 130) << "the exit status after the break";
  EXPECT_TRUE(e2e::SameTerminalModes(session.TermiosAtStart(), session.TermiosNow()))
      << e2e::DescribeTermios(session.TermiosNow());
  EXPECT_FALSE(session.AltScreen());
  scheduler_.Thaw();
}

}  // namespace
