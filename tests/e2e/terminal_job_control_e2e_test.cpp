// The program as a job of a shell with job control: stopped from elsewhere (SIGSTOP) and continued while the
// shell holds the terminal, it leaves its screen and waits, stopped, until it is brought to the foreground,
// where it takes the terminal again and goes on.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "support/pty_dialogue.h"
#include "support/pty_session.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

constexpr char kShell[] = "/bin/bash";

// The first child of a process, or 0.
pid_t FirstChild(pid_t parent) {
  std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

// The state letter of a process in /proc (R, S, T for stopped, ...), or '?'.
char StateOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  size_t end = line.rfind(')');
  return end == std::string::npos || end + 2 >= line.size() ? '?' : line[end + 2];
}

TEST(TerminalJobControl, ContinuedInTheBackgroundItWaitsForTheForeground) {
  if (access(kShell, X_OK) != 0) GTEST_SKIP() << "no " << kShell;
  if (CurrentProgram().command.size() != 1) GTEST_SKIP() << "the program under test is not one executable";
  PtyOptions options;
  options.fake_time = "";
  // A shell with job control runs the program; once it is stopped, the shell continues it in the
  // background, holds the terminal a while, then brings it to the foreground.
  options.other_command = {kShell, "-c",
                           "set -m; \"$0\"; kill -CONT %1; sleep 1.5; fg %1 >/dev/null; echo \"ended $?\"; sleep 30",
                           CurrentProgram().command[0]};
  PtySession session(options);
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  session.Send("12");
  ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt, "12"))) << session.Dump();
  pid_t program = 0;
  ASSERT_TRUE(session.WaitUntil([&] { return (program = FirstChild(session.Pid())) > 0; })) << "no job";
  ASSERT_EQ(kill(program, SIGSTOP), 0);
  // Continued in the background: the screen is left and the program stops again by itself.
  ASSERT_TRUE(session.WaitUntil([&] { return !session.AltScreen(); }, milliseconds(1200))) << session.Dump();
  EXPECT_TRUE(session.WaitUntil([&] { return StateOf(program) == 'T'; }, milliseconds(1000))) << StateOf(program);
  // In the foreground again: the program's screen as it was, and it goes on.
  ASSERT_TRUE(session.WaitUntil([&] { return session.AltScreen(); })) << session.Dump();
  ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt, "12"))) << session.Dump();
  session.Send("3");
  ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt, "123"))) << session.Dump();
  session.Send(keys::kCtrlC);
  ASSERT_TRUE(session.WaitForText(kHitAnyKey)) << session.Dump();
  bool ended = false;
  for (int attempt = 0; attempt < 10 && !ended; ++attempt) {
    session.Send("x");
    ended = session.WaitForText("ended 130", milliseconds(1500));
  }
  EXPECT_TRUE(ended) << session.Dump();
}

}  // namespace
}  // namespace e2e
