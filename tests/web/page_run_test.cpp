// The run of the program in the page while it works: Ctrl-C breaks a long run of sets while the page keeps
// running its own work, and lotto.tmp in the page's bounded memory ends a run too large for it with "Disk
// full", as a full disk does.
#include <gtest/gtest.h>

#include <string>

#include "page_support.h"

namespace web {
namespace {

// The top row of the text viewport below the banner, where the cursor stands while the sets are made.
constexpr int kViewportTopRow = 6;

// The sets take their reseeds from the browser's real clock, whose hundredth moves on while they are
// made (the keyboard is looked at when it does).
PageOptions RealClock() { return PageOptions{.fixed_time = ""}; }

// Asks for count sets and answers the printer question; meanwhile, in the page, a timer counts its turns
// while the program works, and the keys are typed after delay_ms (none when negative).
void StartSets(BrowserSession& session, const std::string& count, int delay_ms, const std::string& keys = "\\x03") {
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
  session.Send(count + "\r");
  ASSERT_TRUE(session.WaitForRow(kCountRow + 1, Asked(kPrinterPrompt))) << session.Dump();
  const std::string script = "(() => { const page = window.numoraPage; page.turns = 0;"
                             " const timer = setInterval(() => { page.turns += 1; }, 5);"
                             " page.stopTurns = () => clearInterval(timer);"
                             " page.terminal.input('N\\r', true);"
                             " if (" + std::to_string(delay_ms) + " >= 0) setTimeout(() => page.terminal.input('" + keys +
                             "', true), " + std::to_string(delay_ms) + "); return 1; })()";
  ASSERT_EQ(session.Evaluate(script), "1");
}

using PageRun = PageTest;

// 10^6 sets: Ctrl-C typed while they are made breaks them between two sets, "*Break*" where the cursor
// stood and the key wait below; the page's own timer ran meanwhile.
TEST_F(PageRun, CtrlCBreaksAMillionSetsAndThePageRunsMeanwhile) {
  BrowserSession session(RealClock());
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_NO_FATAL_FAILURE(StartSets(session, "1000000", 60));
  ASSERT_TRUE(session.WaitForRow(kViewportTopRow + 1, kHitAnyKey)) << session.Dump();
  EXPECT_EQ(session.RowText(kViewportTopRow), "*Break*") << session.Dump();
  EXPECT_FALSE(session.WaitForText(Asked(kReviewPrompt), std::chrono::milliseconds(300)))
      << "the sets ran to their end" << session.Dump();
  EXPECT_NE(session.Evaluate("window.numoraPage.turns"), "0") << "the page did not run while the sets were made";
  ASSERT_TRUE(e2e::PressKeyUntilExit(session)) << session.Dump();
}

// Keys typed while the sets are made are kept for the next answer, not taken by the look for the break.
TEST_F(PageRun, KeysTypedDuringTheSetsAnswerTheNextQuestion) {
  BrowserSession session(RealClock());
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_NO_FATAL_FAILURE(StartSets(session, "1000000", 60, "n\\r"));
  ASSERT_TRUE(session.WaitForText(Asked(e2e::kStatsPrompt))) << session.Dump();
  EXPECT_TRUE(session.WaitForText(Asked(kReviewPrompt, "n"))) << session.Dump();
}

// A run of sets that would take lotto.tmp past the page's memory for files ends with "Disk full" and
// the key wait; the cause under the terminal says why. The page starts the program again afterwards.
TEST_F(PageRun, PickFilePastThePagesMemoryIsDiskFull) {
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_NO_FATAL_FAILURE(StartSets(session, "3000000", -1));
  ASSERT_TRUE(session.WaitForText("Disk full", std::chrono::milliseconds(30000))) << session.Dump();
  ASSERT_TRUE(session.WaitForText(kHitAnyKey)) << session.Dump();
  ASSERT_TRUE(e2e::PressKeyUntilExit(session)) << session.Dump();
  EXPECT_EQ(session.ExitCode(), 1);
  EXPECT_NE(session.Evaluate("window.numoraPage.causes.join('\\n')").find("the page's memory for files is full"),
            std::string::npos)
      << session.Evaluate("window.numoraPage.causes");
  session.Send("\r");
  ASSERT_TRUE(session.WaitUntil([&] { return session.Last().runs == 2 && session.Last().phase == "running"; }))
      << session.Dump();
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
  EXPECT_EQ(session.RowText(kCountRow), Asked(kCountPrompt));
}

}  // namespace
}  // namespace web
