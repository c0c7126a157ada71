// The terminal while a long run of sets is made: no cursor shows, keys typed meanwhile reach the next
// answer, and Ctrl-C breaks the run at once.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/pty_dialogue.h"
#include "support/pty_session.h"

namespace e2e {
namespace {

// The row of the printer question, and the top row of the text viewport below the banner, where the
// cursor stands while the sets are made (the viewport is cleared after the printer question).
constexpr int kPrinterRow = kCountRow + 1;
constexpr int kViewportTopRow = 6;

// The size of lotto.tmp in the session's directory, or -1 when there is none.
long long PickFileSize(const PtySession& session) {
  struct stat info {};
  if (stat((session.WorkDir() + "/lotto.tmp").c_str(), &info) != 0) return -1;
  return static_cast<long long>(info.st_size);
}

// The sets take their reseeds from the real clock, whose hundredth moves on while they are made.
PtyOptions RealClock() {
  PtyOptions options;
  options.fake_time = "";
  return options;
}

// Asks for count sets without the printer and waits until the sets are being written to lotto.tmp.
void StartSets(PtySession& session, const std::string& count) {
  ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
  session.Send(count + "\r");
  ASSERT_TRUE(session.WaitForRow(kPrinterRow, Asked(kPrinterPrompt))) << session.Dump();
  session.Send("N\r");
  ASSERT_TRUE(session.WaitUntil([&] { return PickFileSize(session) > 0; })) << session.Dump();
}

// The last bytes of lotto.tmp in the session's directory (up to count of them).
std::string PickFileTail(const PtySession& session, long long count) {
  std::ifstream file(session.WorkDir() + "/lotto.tmp", std::ios::binary | std::ios::ate);
  const long long size = file.tellg();
  if (size < 0) return "";
  file.seekg(size > count ? size - count : 0);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// 10^8 sets take many seconds (and gigabytes). Once the printer question is answered the cursor is hidden,
// not only at the next question; the break comes between two sets, long before the last, with "*Break*"
// where the cursor stood and the key wait below it, and what was made stays in lotto.tmp.
TEST(TerminalSets, SetsShowNoCursorAndCtrlCBreaksThem) {
  PtySession session(RealClock());
  ASSERT_NO_FATAL_FAILURE(StartSets(session, "100000000"));
  session.Settle(std::chrono::milliseconds(100));
  EXPECT_FALSE(session.CursorVisible()) << session.Dump();
  session.Send(keys::kCtrlC);
  ASSERT_TRUE(session.WaitForRow(kViewportTopRow + 1, kHitAnyKey)) << session.Dump();
  EXPECT_EQ(session.RowText(kViewportTopRow), "*Break*") << session.Dump();
  EXPECT_FALSE(session.ScreenContains(Asked(kReviewPrompt))) << "the sets ran to their end" << session.Dump();
  session.Settle();
  EXPECT_FALSE(session.Exited()) << "ended without the key wait" << session.Dump();
  const long long kept = PickFileSize(session);
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, 100000000LL * 45) << "every set was made";  // a set is at least 45 bytes
  EXPECT_EQ(PickFileTail(session, 2), "\r\n") << "a set line cut short";
  ASSERT_TRUE(PressKeyUntilExit(session)) << session.Dump();  EXPECT_EQ(session.ExitCode(), 130) << "the exit status after the break";
}

// During long work the screen shows what the program's screen model has: 0.5 s into 10^8 sets the rows the
// sets' start cleared are empty, and the screen is the one that the break report, where the sets stood,
// then shows beside its two rows.
TEST(TerminalSets, TheScreenIsBroughtUpToDateWhileTheSetsAreMade) {
  PtySession session(RealClock());
  ASSERT_NO_FATAL_FAILURE(StartSets(session, "100000000"));
  const auto shown_at = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  session.WaitUntil([&] { return std::chrono::steady_clock::now() >= shown_at; });
  std::vector<std::string> during;
  for (int row = 1; row <= session.Rows(); ++row) during.push_back(session.RowText(row));
  EXPECT_FALSE(session.CursorVisible());
  for (int row = kViewportTopRow; row < session.Rows(); ++row) {
    EXPECT_EQ(during[row - 1], "") << "row " << row << " not cleared" << session.Dump();
  }
  session.Send(keys::kCtrlC);
  ASSERT_TRUE(session.WaitForRow(kViewportTopRow + 1, kHitAnyKey)) << session.Dump();
  for (int row = 1; row <= session.Rows(); ++row) {
    if (row == kViewportTopRow || row == kViewportTopRow + 1) continue;
    EXPECT_EQ(during[row - 1], session.RowText(row)) << "row " << row << session.Dump();
  }
  ASSERT_TRUE(PressKeyUntilExit(session)) << session.Dump();
}

// Keys typed while the sets are made are kept for the next answer, not taken by the look for the break.
TEST(TerminalSets, KeysTypedDuringTheSetsAnswerTheNextQuestion) {
  PtySession session(RealClock());
  ASSERT_NO_FATAL_FAILURE(StartSets(session, std::to_string(NUMORA_MANY_SETS)));
  session.Send("n\r");
  ASSERT_TRUE(session.WaitForText(Asked(kStatsPrompt), std::chrono::milliseconds(120000))) << session.Dump();
  EXPECT_TRUE(session.ScreenContains(Asked(kReviewPrompt, "n"))) << session.Dump();
}

}  // namespace
}  // namespace e2e
