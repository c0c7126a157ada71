// The page for a keyboard alone, a screen reader, and the browser's copy and paste: ways out of the
// terminal that are no program key, the log that a screen reader reads (each new line of the program's
// text once), axe-core's rules on the page and on the printable view, copy with a selection and paste.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "page_support.h"

namespace web {
namespace {

const std::string kFocused = "document.activeElement === window.numoraPage.terminal.textarea ? 'terminal' : document.activeElement.id";

using PageAccess = PageTest;

// The page's controls come before the terminal in tab order; in the terminal Tab and one Esc are the
// program's, Esc twice or F6 leave it; once the program has ended Tab leaves it as on any page.
TEST_F(PageAccess, KeyboardAloneReachesThePagesControls) {
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
  EXPECT_NE(session.Evaluate("document.getElementById('leave-note').textContent").find("press Esc twice, or F6, to leave it"),
            std::string::npos);

  EXPECT_EQ(session.Evaluate(kFocused), "\"terminal\"") << "the program starts with the focus in the terminal";

  session.Send("ab");
  for (const char* key : {"Tab", "Shift+Tab"}) session.PressWhereFocused(key);
  EXPECT_TRUE(ShowsAnswer(session, "ab      ", 8)) << "Tab and Shift-Tab are the program's while it runs";
  session.PressWhereFocused("Escape");
  EXPECT_TRUE(ShowsAnswer(session, "", 0)) << "one Esc is the program's";
  EXPECT_EQ(session.Evaluate(kFocused), "\"terminal\"");
  session.PressWhereFocused("x");  // a key between: the next two Esc are pressed twice in a row
  ASSERT_TRUE(ShowsAnswer(session, "x", 1));
  session.PressWhereFocused("Escape");
  session.PressWhereFocused("Escape");
  EXPECT_EQ(session.Evaluate(kFocused), "\"full-screen\"") << "Esc twice: to the first control, before the terminal";
  EXPECT_TRUE(ShowsAnswer(session, "", 0)) << "the first Esc is the program's";
  session.PressWhereFocused("Tab");
  EXPECT_EQ(session.Evaluate(kFocused), "\"terminal\"") << "Tab from there";
  session.PressWhereFocused("F6");
  EXPECT_EQ(session.Evaluate(kFocused), "\"full-screen\"") << "F6";
  session.PressWhereFocused("Tab");

  session.Press("Control+c");
  ASSERT_TRUE(session.WaitForRow(kCountRow + 1, kHitAnyKey)) << session.Dump();
  ASSERT_TRUE(e2e::PressKeyUntilExit(session)) << session.Dump();
  session.Press("Tab");
  EXPECT_EQ(session.Evaluate(kFocused), "\"start-again\"") << "Tab once the program has ended";
  session.PressWhereFocused("Enter");
  EXPECT_TRUE(session.WaitUntil([&] { return session.Last().runs == 2 && session.Last().phase == "running"; }))
      << session.Dump();
}

// The lines of the log, as a screen reader gets them.
std::vector<std::string> LogLines(BrowserSession& session) {
  const std::string joined =
      session.Evaluate("[...document.querySelectorAll('#reader p')].map(p => p.textContent).join('\\u0001')");
  std::vector<std::string> lines;
  if (joined.size() < 2) return lines;
  const std::string text = joined.substr(1, joined.size() - 2);
  const std::string separator = "\\u0001";  // as JSON writes it
  for (size_t start = 0;;) {
    const size_t end = text.find(separator, start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + separator.size();
  }
  return lines;
}

// A screen row as the log says it: without the blanks around it.
std::string Said(std::string_view row) {
  const size_t first = row.find_first_not_of(' ');
  return first == std::string_view::npos ? "" : Trimmed(row.substr(first));
}

int Count(const std::vector<std::string>& lines, std::string_view row) {
  int count = 0;
  for (const std::string& line : lines) count += line == Said(row) ? 1 : 0;
  return count;
}

// Types the answer as a person does, a key at a time, then Enter; waits for the next question.
void TypeAnswer(BrowserSession& session, const std::string& answer, const std::string& next_question) {
  for (char key : answer) {
    session.Send(std::string(1, key));
    session.Settle(std::chrono::milliseconds(100));
  }
  session.Send("\r");
  ASSERT_TRUE(session.WaitForText(next_question)) << session.Dump();
  session.Settle(std::chrono::milliseconds(100));
}

// Each question, each answer as typed, the sets, the tally and the six and the reports reach the log a
// screen reader reads, each once, however often the screen is drawn and scrolled; the terminal's rows,
// which are only drawing, are hidden from it.
TEST_F(PageAccess, ScreenReaderLogGetsEachNewLineOnce) {
  PickRunDraws run = DrawPickRun(6, kNoonHundredths);
  const std::string six = SixNumbersText(run.tally);
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  EXPECT_EQ(session.Evaluate("(() => { const log = document.getElementById('reader');"
                             " return `${log.getAttribute('role')} ${log.getAttribute('aria-live')} "
                             "${document.querySelector('#terminal .xterm-rows').getAttribute('aria-hidden')}`; })()"),
            "\"log polite true\"");
  ASSERT_TRUE(session.WaitForRow(1, Asked(kStartPrompt))) << session.Dump();
  session.Settle(std::chrono::milliseconds(100));
  ASSERT_NO_FATAL_FAILURE(TypeAnswer(session, "N", Asked(kCountPrompt)));
  ASSERT_NO_FATAL_FAILURE(TypeAnswer(session, "ab", "Redo from start"));
  ASSERT_TRUE(session.WaitForRow(kCountRow + 3, Asked(kCountPrompt))) << session.Dump();
  ASSERT_NO_FATAL_FAILURE(TypeAnswer(session, "6", Asked(kPrinterPrompt)));
  ASSERT_NO_FATAL_FAILURE(TypeAnswer(session, "N", Asked(kReviewPrompt)));
  ASSERT_NO_FATAL_FAILURE(TypeAnswer(session, "y", Asked(e2e::kPausePrompt)));
  ASSERT_NO_FATAL_FAILURE(TypeAnswer(session, "", Asked(kStatsPrompt)));
  ASSERT_NO_FATAL_FAILURE(TypeAnswer(session, "y", Asked(kSixPrompt)));
  ASSERT_NO_FATAL_FAILURE(TypeAnswer(session, "y", Asked(six + std::string(kContinuePrompt))));
  ASSERT_NO_FATAL_FAILURE(TypeAnswer(session, "Y", Asked(kCountPrompt)));
  session.Send("7");
  session.Settle(std::chrono::milliseconds(100));
  session.Send("\x03");
  ASSERT_TRUE(session.WaitForRow(kCountRow + 1, kHitAnyKey)) << session.Dump();
  session.Settle(std::chrono::milliseconds(100));

  const std::vector<std::string> lines = LogLines(session);
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  SCOPED_TRACE("the log:\n" + all);
  EXPECT_EQ(Count(lines, kStartPrompt), 1);
  EXPECT_EQ(Count(lines, "N"), 2) << "the start answer and the printer answer, as typed";
  EXPECT_EQ(Count(lines, "a"), 1);
  EXPECT_EQ(Count(lines, "b"), 1);
  EXPECT_EQ(Count(lines, kCountPrompt), 3) << "asked, asked again after Redo, and in the next pass";
  EXPECT_EQ(Count(lines, "Redo from start"), 1);
  EXPECT_EQ(Count(lines, kNameLine), 1) << "the top row, which the next pass leaves as it is";
  for (const PickSet& set : run.sets) EXPECT_EQ(Count(lines, SetRow(set)), 1) << SetRow(set);
  for (const std::string& row : TallyTableRows(run.tally)) {
    if (!row.empty()) {
      EXPECT_EQ(Count(lines, row), 1) << row;
    }
  }
  EXPECT_EQ(Count(lines, six + std::string(kContinuePrompt)), 1);
  EXPECT_EQ(Count(lines, "7"), 1);
  EXPECT_EQ(Count(lines, "*Break*"), 1);
  EXPECT_EQ(Count(lines, kHitAnyKey), 1);
}

// axe-core (its default rules: WCAG A and AA and best practices) finds nothing on the page, running or
// ended, nor on a print job's printable view.
TEST_F(PageAccess, AxeFindsNoViolationOnThePageOrThePrintableView) {
  if (access(NUMORA_SOURCE_DIR "/node_modules/axe-core/axe.min.js", R_OK) != 0) {
    GTEST_SKIP() << "axe-core is not installed (npm ci)";
  }
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
  EXPECT_EQ(session.AxeViolations(), std::vector<std::string>{}) << "running";
  ASSERT_NO_FATAL_FAILURE(Answer(session, "2", kCountRow + 1, Asked(kPrinterPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "Y", 6, Asked(kReviewPrompt)));
  session.Send("N\r");
  ASSERT_TRUE(session.WaitForText(Asked(kStatsPrompt))) << session.Dump();
  session.Send("N\r");
  ASSERT_TRUE(session.WaitForText(Asked(kSixPrompt))) << session.Dump();
  session.Send("N\r");
  ASSERT_TRUE(session.WaitForText(Asked(kContinuePrompt))) << session.Dump();
  session.Send("N\r");
  ASSERT_TRUE(session.WaitForExit()) << session.Dump();
  ASSERT_TRUE(session.WaitUntil([&] { return session.Last().print_jobs == 1; })) << session.Dump();
  EXPECT_EQ(session.AxeViolations(), std::vector<std::string>{}) << "ended, with a print job";
  EXPECT_EQ(session.AxeViolations(1), std::vector<std::string>{}) << "the printable view";
}

// In the page: what the browser copied, and whether each key (but Ctrl and Shift themselves) was kept from
// the browser or left to it.
const std::string kWatchClipboard =
    "(() => { window.copied = []; window.kept = [];"
    " document.addEventListener('copy', e => window.copied.push(e.clipboardData.getData('text/plain')));"
    " window.addEventListener('keydown', e => {"
    "   if (!['Control', 'Shift'].includes(e.key)) window.kept.push(e.defaultPrevented ? 'kept' : 'browser'); });"
    " return 1; })()";
const std::string kTaken = "(() => { const taken = [window.copied.join('|'), window.kept.join(' ')];"
                           " window.copied = []; window.kept = []; return taken.join(' / '); })()";

// Ctrl-C with a selection and Ctrl-Shift-C copy it and leave the program alone (Ctrl-C lets the selection
// go); Ctrl-V, Ctrl-Shift-V and Shift-Insert are left to the browser, which pastes: the pasted text is
// typed. Ctrl-C without a selection is the break.
TEST_F(PageAccess, CopyAndPasteAsInABrowser) {
  struct Case {
    const char* copy_key;
    int column, length;  // the selection on the first row, " PROGRAM NAME: ..."
    const char* copied;
    bool selection_kept;
    const char* paste_key;
    const char* answer;
  };
  const Case kCases[] = {
      {"Control+c", 0, 8, " PROGRAM", false, "Control+v", "12 PROGRAM"},
      {"Control+Shift+C", 9, 4, "NAME", true, "Control+Shift+V", "12 PROGRAMNAME"},
      {nullptr, 0, 0, "", false, "Shift+Insert", "12 PROGRAMNAMENAME"},
  };
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
  ASSERT_EQ(session.Evaluate(kWatchClipboard), "1");
  session.Send("12");
  ASSERT_TRUE(ShowsAnswer(session, "12", 2));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.answer);
    if (c.copy_key != nullptr) {
      session.Evaluate("window.numoraPage.terminal.select(" + std::to_string(c.column) + ", 0, " +
                       std::to_string(c.length) + ")");
      session.Press(c.copy_key);
      std::string expected = "\"";
      expected += c.copied;
      expected += " / kept\"";
      EXPECT_EQ(session.Evaluate(kTaken), expected);
      EXPECT_EQ(session.Evaluate("window.numoraPage.terminal.hasSelection()"), c.selection_kept ? "true" : "false");
    }
    session.Press(c.paste_key);
    EXPECT_TRUE(ShowsAnswer(session, c.answer, static_cast<int>(std::string_view(c.answer).size())));
    EXPECT_EQ(session.Evaluate(kTaken), "\" / browser\"");
  }
  EXPECT_EQ(session.Last().phase, "running");

  // Typing (the paste too) lets the selection go, as in a terminal: Ctrl-C is the break again.
  EXPECT_EQ(session.Evaluate("window.numoraPage.terminal.hasSelection()"), "false");
  session.Press("Control+c");
  ASSERT_TRUE(session.WaitForRow(kCountRow + 1, kHitAnyKey)) << session.Dump();
  EXPECT_EQ(session.RowText(kCountRow), Asked(kCountPrompt, "12 PROGRAMNAMENAME*Break*")) << session.Dump();
}

}  // namespace
}  // namespace web
