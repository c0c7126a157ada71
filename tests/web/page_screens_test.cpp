// The program's screens in the page: the screen scenarios every console shares, run in the browser, and
// what is the page's own: its colours and cursor shapes, the start again after the end, the page from disk
// and a reload.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "page_support.h"
#include "support/screen_scenarios.h"

namespace web {
namespace {

using namespace e2e::keys;

using PageScreens = PageTest;

// The page as a console of the screen scenarios: a browser session on the built page.
struct PageHarness {
  using Session = BrowserSession;
  static void SkipWhereUnavailable() {
    if (std::string missing = MissingForPageTests(); !missing.empty()) GTEST_SKIP() << missing;
  }
  static std::unique_ptr<BrowserSession> Start() {
    auto session = std::make_unique<BrowserSession>();
    EXPECT_TRUE(session->Ready()) << session->Failure();
    return session;
  }
  // A new page load starts the program afresh, quicker than a new browser.
  static void StartAgain(std::unique_ptr<BrowserSession>& session) {
    ASSERT_TRUE(session->OpenPage()) << session->Failure();
  }
  static std::vector<std::vector<CellColours>> AllColours(BrowserSession& session) { return session.AllColours(); }
  static void ExpectNothingLeftAfterTheEnd(BrowserSession& session) {
    EXPECT_EQ(session.Evaluate("window.numoraPage.causes.length"), "0") << "a cause was shown";
  }
};
// The page's own colours and cursor shapes: attribute 7 is the terminal's default colours, which the page
// makes the PC's light grey on black; the text phase's overwrite cursor is an underline, mode 9's a block.
TEST_F(PageScreens, DefaultColoursAreThePcsLightGreyOnBlackAndCursorsHaveThePcsShapes) {
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
  ASSERT_TRUE(session.WaitUntil([&] {
    return session.Cursor() == CursorPosition{1, static_cast<int>(kStartPrompt.size()) + 1};
  })) << session.Dump();
  EXPECT_EQ(session.Last().cursor_shape, "underline");
  EXPECT_EQ(session.Evaluate("window.numoraPage.terminal.options.theme.foreground"), "\"#AAAAAA\"");
  EXPECT_EQ(session.Evaluate("window.numoraPage.terminal.options.theme.background"), "\"#000000\"");
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
  session.Settle();
  EXPECT_EQ(session.Last().cursor_shape, "block");
}

// After the break's key wait the page says the program has ended, and Enter starts it again, as from the start.
TEST_F(PageScreens, AfterTheBreakThePageStartsTheProgramAgain) {
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
  session.Send(std::string(kCtrlC));
  ASSERT_TRUE(session.WaitForRow(kCountRow + 1, kHitAnyKey)) << session.Dump();
  ASSERT_TRUE(e2e::PressKeyUntilExit(session)) << session.Dump();
  EXPECT_EQ(session.ExitCode(), 130);
  EXPECT_FALSE(session.Last().alt_screen) << "the program's screen was not left" << session.Dump();
  EXPECT_TRUE(session.WaitForText("NUMORA has ended. Press Enter to start it again.")) << session.Dump();
  EXPECT_EQ(session.Evaluate("document.getElementById('ended').hidden"), "false");

  session.Send("\r");
  ASSERT_TRUE(session.WaitUntil([&] { return session.Last().runs == 2 && session.Last().phase == "running"; }))
      << session.Dump();
  ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(session.RowText(row), "") << session.Dump();
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
}

// Opened from disk (file://), where a page may not read the files beside it, the page runs all the same.
TEST_F(PageScreens, PageOpenedFromDiskRuns) {
  BrowserSession session(PageOptions{.from_disk = true});
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "2", 9, Asked(kPrinterPrompt)));
}

// A reload in the middle of a run starts the program afresh in the new page.
TEST_F(PageScreens, ReloadInTheMiddleOfARunStartsAfresh) {
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
  session.Send("1000000\rN\r");
  session.Reload();
  ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
}

}  // namespace
}  // namespace web

namespace e2e {
INSTANTIATE_TYPED_TEST_SUITE_P(PageScreens, ScreenScenarios, web::PageHarness);
}  // namespace e2e
