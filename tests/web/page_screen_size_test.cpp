// The page at every display scaling and on a phone: the grey screen without a seam between its rows, box
// lines that join, the terminal scaled to a phone's width with its on-screen keys, each key sending what
// the keyboard's key sends, and a whole dialogue done by taps on a phone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "page_support.h"

namespace web {
namespace {

// The common display scalings: desktops at 100 to 175 %, HiDPI laptops, phones.
constexpr double kScalings[] = {1, 1.25, 1.5, 1.75, 2, 2.75, 3};

// A line drawn of box glyphs shows as one line: its pixel rows (across a row edge) or pixel columns (across
// cell edges) differ by no more than a trace of smoothing, under a fifth of the way from the line's blue to
// the grey (a gap between rows, as at 1.25 before, differs by 70 and more).
constexpr int kJoinTolerance = 32;

PageOptions Scaled(double scale) { return PageOptions{.width = 1000, .height = 720, .scale = scale}; }

// A Pixel 5: 393 by 851 CSS pixels at 2.75 device pixels each, a touch screen.
PageOptions Phone() { return PageOptions{.width = 393, .height = 851, .scale = 2.75, .touch = true}; }

// Firefox rounds the font's ascent and descent up to whole pixels (22 pixel rows for 20 pixels of box
// glyph at the page's size), and xterm.js sizes its rows by them: there the box lines keep a gap.
bool InFirefox() {
  const char* browser = std::getenv("NUMORA_PAGE_BROWSER");
  return browser != nullptr && std::string_view(browser) == "firefox";
}

// A phone's touch screen, where the browser can emulate one (Firefox over WebDriver BiDi cannot).
bool HasTouch(BrowserSession& session) { return session.Evaluate("navigator.maxTouchPoints > 0") == "true"; }
constexpr char kNoTouch[] = "this browser cannot emulate a touch screen under the test's driver";

std::string Repeated(const std::string& glyph, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += glyph;
  return text;
}

using PageScreenSize = PageTest;

TEST_F(PageScreenSize, BlankGreyShowsNoSeamAndBoxLinesJoinAtEveryScaling) {
  BrowserSession session(Scaled(1));
  for (double scale : kScalings) {
    SCOPED_TRACE(scale);
    ASSERT_TRUE(session.OpenPage(Scaled(scale))) << session.Failure();
    ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
    session.Settle();
    // A loaded machine may paint the new scaling late: the picture is taken again until it is all grey or
    // the wait ends; a seam stays, so it still fails.
    CellsPicture blank = session.Picture(kCountRow + 2, 2, 25, 79);
    session.WaitUntil([&] {
      if (blank.height > 0 && blank.not_grey == 0) return true;
      blank = session.Picture(kCountRow + 2, 2, 25, 79);
      return blank.height > 0 && blank.not_grey == 0;
    });
    EXPECT_GT(blank.height, 0) << session.Failure();
    EXPECT_EQ(blank.not_grey, 0) << "pixels other than #AAAAAA in the blank grey rows " << kCountRow + 2
                                 << " to 25, at " << blank.width << " by " << blank.height;
    if (InFirefox()) continue;
    // An answer of vertical box lines over two rows, then one of horizontal ones.
    const int first_row_length = 80 - kCountAnswerColumn + 1;
    session.Send(Repeated("\u2502", first_row_length + 80 + 40));
    ASSERT_TRUE(session.WaitForRow(kCountRow + 2, Repeated("\u2502", 40))) << session.Dump();
    session.Settle();
    EXPECT_LE(session.Picture(kCountRow + 1, 2, kCountRow + 2, 39).row_spread, kJoinTolerance) << "vertical lines";
    session.Press("Escape");
    ASSERT_TRUE(session.WaitForRow(kCountRow + 1, "")) << session.Dump();
    session.Send(Repeated("\u2550", first_row_length + 80));
    ASSERT_TRUE(session.WaitForRow(kCountRow + 1, Repeated("\u2550", 80))) << session.Dump();
    session.Settle();
    EXPECT_LE(session.Picture(kCountRow + 1, 2, kCountRow + 1, 79).column_spread, kJoinTolerance) << "horizontal lines";
  }
  if (InFirefox()) GTEST_SKIP() << "no seam at any scaling; box lines not checked: Firefox's rows are taller than its box glyphs";
}

// In a phone's window the terminal keeps its 80 by 25 cells, scaled to the window's width (nothing to pan),
// with the whole first question and the row of on-screen keys in view.
TEST_F(PageScreenSize, PhoneShowsTheWholeFirstQuestionAndItsKeys) {
  BrowserSession session(Phone());
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
  session.Settle();
  EXPECT_EQ(session.Evaluate("document.getElementById('touch-keys').hidden"), HasTouch(session) ? "false" : "true");
  EXPECT_EQ(session.Evaluate("(() => { const t = window.numoraPage.terminal; return `${t.cols} by ${t.rows}`; })()"),
            "\"80 by 25\"");
  EXPECT_EQ(session.Evaluate("document.documentElement.scrollWidth <= innerWidth"), "true") << "the page pans";
  // The question's last cell and the keys' row inside the window.
  EXPECT_EQ(session.Evaluate("(() => { const row = document.querySelector('#terminal .xterm-rows > div').getBoundingClientRect();"
                             " const keys = document.getElementById('touch-keys').getBoundingClientRect();"
                             " const cell = row.width / 80;"
                             " return row.left >= 0 && row.left + " + std::to_string(kStartPrompt.size() + 1) + " * cell <= innerWidth"
                             " && row.width <= innerWidth && keys.right <= innerWidth && keys.bottom <= innerHeight; })()"),
            "true");
  if (!HasTouch(session)) GTEST_SKIP() << "the width checked; the on-screen keys not: " << kNoTouch;
  EXPECT_EQ(session.Evaluate("[...document.querySelectorAll('#touch-keys button')].map(b => b.textContent).join(' ')"),
            "\"Esc Tab Home End Ins Del \u2190 \u2191 \u2193 \u2192 \u232b Enter Ctrl-T Break\"");
  // Not on a desktop with a mouse.
  ASSERT_TRUE(session.OpenPage()) << session.Failure();
  EXPECT_EQ(session.Evaluate("document.getElementById('touch-keys').hidden"), "true");
}

// Each on-screen key sends the bytes its key on a keyboard sends (Break those of Ctrl-C).
TEST_F(PageScreenSize, EachOnScreenKeySendsWhatItsKeySends) {
  struct Case {
    const char* button;
    const char* key;
  };
  const Case kCases[] = {
      {"Escape", "Escape"}, {"Tab", "Tab"}, {"Home", "Home"}, {"End", "End"}, {"Insert", "Insert"},
      {"Delete", "Delete"}, {"ArrowLeft", "ArrowLeft"}, {"ArrowUp", "ArrowUp"}, {"ArrowDown", "ArrowDown"},
      {"ArrowRight", "ArrowRight"}, {"Backspace", "Backspace"}, {"Control+t", "Control+t"}, {"Enter", "Enter"},
      {"Break", "Control+c"},
  };
  BrowserSession session(Phone());
  ASSERT_TRUE(session.Ready()) << session.Failure();
  if (!HasTouch(session)) GTEST_SKIP() << kNoTouch;
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
  ASSERT_EQ(session.Evaluate("(() => { window.sent = []; window.numoraPage.terminal.onData(d => window.sent.push(d)); return 1; })()"),
            "1");
  const std::string take = "(() => { const sent = window.sent.join(''); window.sent = []; return sent; })()";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.button);
    session.Evaluate(take);
    session.Press(c.key);
    const std::string from_key = session.Evaluate(take);
    session.Tap(std::string("#touch-keys [data-key=\"") + c.button + "\"]");
    const std::string from_button = session.Evaluate(take);
    EXPECT_NE(from_key, "\"\"");
    EXPECT_EQ(from_button, from_key);
  }
}

// Taps alone, on a phone: the terminal tapped for the keyboard, the answers given through the phone's
// input method (the first one composed), an edit with the on-screen Left and Del, three sets shown, the tally and the six, then
// a break with the on-screen Break.
TEST_F(PageScreenSize, DialogueWithAnEditAndABreakByTapsAlone) {
  PickRunDraws run = DrawPickRun(3, kNoonHundredths);
  BrowserSession session(Phone());
  ASSERT_TRUE(session.Ready()) << session.Failure();
  if (!HasTouch(session)) GTEST_SKIP() << kNoTouch;
  ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
  session.Evaluate("document.activeElement.blur()");
  session.Tap("#terminal");
  EXPECT_EQ(session.Evaluate("document.activeElement === window.numoraPage.terminal.textarea"), "true");
  EXPECT_EQ(session.Evaluate("(() => { const t = window.numoraPage.terminal.textarea;"
                             " return ['autocomplete', 'autocorrect', 'autocapitalize', 'spellcheck'].map(a => t.getAttribute(a)).join(' '); })()"),
            "\"off off none false\"");
  const std::string enter = "#touch-keys [data-key=\"Enter\"]";
  auto answer = [&](const std::string& text, const std::string& next) {
    session.InsertText(text);
    session.Tap(enter);
    return session.WaitForText(next);
  };
  // The first answer composed, as a phone's keyboard with suggestions gives a word.
  session.Evaluate("(() => { const input = window.numoraPage.terminal.textarea;"
                   " input.dispatchEvent(new CompositionEvent('compositionstart', { data: '' }));"
                   " input.value += 'N';"
                   " input.dispatchEvent(new CompositionEvent('compositionupdate', { data: 'N' }));"
                   " input.dispatchEvent(new CompositionEvent('compositionend', { data: 'N' })); return 1; })()");
  ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt, "N"))) << session.Dump();
  session.Tap(enter);
  ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt))) << session.Dump();
  session.InsertText("34");
  ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt, "34"))) << session.Dump();
  session.Tap("#touch-keys [data-key=\"ArrowLeft\"]");
  session.Tap("#touch-keys [data-key=\"Delete\"]");
  ASSERT_TRUE(ShowsAnswer(session, "3", 1));
  session.Tap(enter);
  ASSERT_TRUE(session.WaitForRow(kCountRow + 1, Asked(kPrinterPrompt))) << session.Dump();
  ASSERT_TRUE(answer("N", Asked(kReviewPrompt))) << session.Dump();
  ASSERT_TRUE(answer("y", Asked(kStatsPrompt))) << session.Dump();
  for (const PickSet& set : run.sets) EXPECT_TRUE(session.WaitForText(SetRow(set))) << session.Dump();
  ASSERT_TRUE(answer("y", Asked(kSixPrompt))) << session.Dump();
  for (const std::string& row : TallyTableRows(run.tally)) EXPECT_TRUE(session.WaitForText(row)) << session.Dump();
  ASSERT_TRUE(answer("y", Asked(SixNumbersText(run.tally) + std::string(kContinuePrompt)))) << session.Dump();
  ASSERT_TRUE(answer("Y", Asked(kCountPrompt))) << session.Dump();
  session.InsertText("12");
  ASSERT_TRUE(session.WaitForRow(kCountRow, Asked(kCountPrompt, "12"))) << session.Dump();
  session.Tap("#touch-keys [data-key=\"Break\"]");
  ASSERT_TRUE(session.WaitForRow(kCountRow + 1, kHitAnyKey)) << session.Dump();
  EXPECT_EQ(session.RowText(kCountRow), Asked(kCountPrompt, "12*Break*")) << session.Dump();
  for (int attempt = 0; attempt < 10 && !session.WaitForExit(std::chrono::milliseconds(1500)); ++attempt) session.Tap(enter);
  EXPECT_TRUE(session.Exited()) << session.Dump();
  EXPECT_EQ(session.ExitCode(), 130);
}

}  // namespace
}  // namespace web
