// The end of a normal run: on the alternate screen the last screen is not drawn (it goes with the alternate
// screen, never seen); on the Linux console, which has no alternate screen, it is.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/pty_dialogue.h"
#include "support/pty_session.h"

namespace e2e {
namespace {

// The bytes without their CSI sequences: what is left are glyphs and line moves, i.e. a repaint.
std::string WithoutControlSequences(std::string_view bytes) {
  std::string rest;
  for (size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] == '\x1b' && at + 1 < bytes.size() && bytes[at + 1] == '[') {
      at += 2;
      while (at < bytes.size() && (bytes[at] < 0x40 || bytes[at] > 0x7E)) ++at;  // up to the final byte
      continue;
    }
    rest += bytes[at];
  }
  return rest;
}

// Runs one pass with two sets, answering "no" everywhere, and gives the bytes the program sent after the
// Enter of the last answer.
std::string BytesAfterLastAnswer(PtySession& session) {
  StartAtCountQuestion(session);
  session.Send("2\r");
  EXPECT_TRUE(session.WaitForText(Asked(kPrinterPrompt))) << session.Dump();
  for (std::string_view prompt : {kReviewPrompt, kStatsPrompt, kSixPrompt, kContinuePrompt}) {
    session.Send("N\r");
    EXPECT_TRUE(session.WaitForText(Asked(prompt))) << session.Dump();
  }
  session.Send("N");
  EXPECT_TRUE(session.WaitForText(Asked(kContinuePrompt, "N"))) << session.Dump();
  session.Settle();
  const size_t before = session.Output().size();
  session.Send(keys::kEnter);
  EXPECT_TRUE(session.WaitForExit()) << session.Dump();
  EXPECT_EQ(session.ExitCode(), 0);
  return session.Output().substr(before);
}

// A session on a terminal of the given TERM.
PtyOptions OnTerminal(const char* term) {
  PtyOptions options;
  options.term = term;
  return options;
}

TEST(TerminalLastScreen, AlternateScreenIsLeftWithoutARepaint) {
  PtySession session(OnTerminal("xterm-256color"));
  std::string after = BytesAfterLastAnswer(session);
  EXPECT_NE(after.find("\x1b[?1049l"), std::string::npos) << "the alternate screen is left";
  EXPECT_EQ(WithoutControlSequences(after), "") << "a repaint was sent: " << after;
  EXPECT_FALSE(session.AltScreen());
}

TEST(TerminalLastScreen, LinuxConsoleStillShowsTheLastScreen) {
  PtySession session(OnTerminal("linux"));
  std::string after = BytesAfterLastAnswer(session);
  // The Enter's line end moves the screen on: that update is drawn before the end clears the console.
  const size_t clear = after.rfind("\x1b[2J");
  ASSERT_NE(clear, std::string::npos) << after;
  EXPECT_NE(WithoutControlSequences(after.substr(0, clear)), "") << "no last screen was drawn: " << after;
}

}  // namespace
}  // namespace e2e
