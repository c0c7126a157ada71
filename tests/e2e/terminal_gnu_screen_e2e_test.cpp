// The program in a window of a real GNU screen with its default settings, which have no alternate screen:
// once the program has ended, the shell's screen holds nothing of the program's.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "support/pty_dialogue.h"
#include "support/pty_session.h"

namespace e2e {
namespace {

constexpr char kScreen[] = "/usr/bin/screen";
// What the window's shell shows once the program has ended.
constexpr char kShellPrompt[] = "after$";

TEST(TerminalInGnuScreen, TheShellsScreenHoldsNothingOfTheProgramsAfterTheEnd) {
  if (access(kScreen, X_OK) != 0) GTEST_SKIP() << "GNU screen is not installed (" << kScreen << ")";
  if (CurrentProgram().command.size() != 1) GTEST_SKIP() << "the program under test is not one executable";
  PtyOptions options;
  options.fake_time = "";
  // screen's own settings: the system's (Debian's, without altscreen), and no start-up message to dismiss.
  options.prepare = [](const std::string& dir) {
    std::ofstream(dir + "/screenrc") << "startup_message off\n";
    ASSERT_EQ(mkdir((dir + "/screens").c_str(), 0700), 0);
  };
  options.extra_environment = {"SCREENDIR=screens"};
  // The window runs the program, then shows a prompt as the shell would and stays.
  options.other_command = {kScreen, "-c", "screenrc", "sh", "-c",
                           std::string("\"$0\"; printf '") + kShellPrompt + "'; exec sleep 60",
                           CurrentProgram().command[0]};
  PtySession session(options);
  if (!session.WaitForRow(1, Asked(kStartPrompt))) {
    if (session.Exited()) GTEST_SKIP() << "GNU screen cannot run here:" << session.Dump();
    FAIL() << session.Dump();
  }
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  session.Send("12");
  ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt, "12"))) << session.Dump();
  session.Send(keys::kCtrlC);
  ASSERT_TRUE(session.WaitForText(kHitAnyKey)) << session.Dump();
  bool ended = false;
  for (int attempt = 0; attempt < 10 && !ended; ++attempt) {
    session.Send("x");
    ended = session.WaitForText(kShellPrompt, std::chrono::milliseconds(1500));
  }
  ASSERT_TRUE(ended) << session.Dump();
  session.Settle();
  EXPECT_EQ(session.RowText(1), kShellPrompt) << session.Dump();
  for (int row = 2; row <= session.Rows(); ++row) EXPECT_EQ(session.RowText(row), "") << "row " << row << session.Dump();
  CellColours colours = session.Colours(1, 1);
  EXPECT_TRUE(colours.default_foreground && colours.default_background) << "the program's colours stay";
}

}  // namespace
}  // namespace e2e
