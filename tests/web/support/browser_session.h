// A run of the page in headless Chromium (or Firefox, NUMORA_PAGE_BROWSER=firefox): the page driver (page_driver.mjs, started by the session with
// node) serves the built page on 127.0.0.1 and drives the browser; the tests type keys and read back the
// terminal's rows, colours and cursor, the bell, the program's end and its print jobs.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "support/pty_session.h"  // CursorPosition, CellColours, Rgb: the same terms as the terminal tests

namespace web {

using e2e::CellColours;
using e2e::CursorPosition;
using e2e::Rgb;

// The browser the tests run in: chromium or firefox (NUMORA_PAGE_BROWSER).
std::string BrowserName();

// Why the page tests cannot run on this machine (the page not built, no node, no browser, no npm
// packages), or empty when they can.
std::string MissingForPageTests();

struct PageOptions {
  bool from_disk = false;  // opened as file://, not from the local server
  // The browser's clock fixed at this time (UTC, the browser's time zone); empty leaves the real clock.
  std::string fixed_time = "2026-01-01T12:00:00Z";
  // Served with the page's own Content-Security-Policy, as a strict host serves it (always so when the
  // tests run with NUMORA_PAGE_STRICT=1).
  bool strict_policy = false;
  // The window in CSS pixels (0: the browser's default), its device pixel ratio (0: 1), and a phone's
  // touch screen.
  int width = 0;
  int height = 0;
  double scale = 0;
  bool touch = false;
};

// A screenshot of a block of cells as the driver sums it up, in device pixels.
struct CellsPicture {
  int width = 0;
  int height = 0;
  long not_grey = -1;  // pixels other than #AAAAAA
  int row_spread = -1;  // the largest difference of a colour channel between a pixel row and the first
  int column_spread = -1;  // the same between a pixel column and the first
};

// The page's state as one snapshot shows it.
struct PageSnapshot {
  std::string phase;  // loading, running, ended, failed
  int exit_status = -1;
  int bells = 0;
  CursorPosition cursor;
  std::string cursor_shape;  // block, underline, bar
  bool cursor_visible = false;
  bool alt_screen = false;
  int runs = 0;
  int print_jobs = 0;
  int first_screen_ms = -1;
  std::vector<std::string> rows;  // 25 rows, trailing blanks dropped
};

class BrowserSession {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{10000};

  explicit BrowserSession(PageOptions options = {});
  ~BrowserSession();
  BrowserSession(const BrowserSession&) = delete;
  BrowserSession& operator=(const BrowserSession&) = delete;

  // Opens a fresh page (a new browser context) and waits until it runs the program.
  bool OpenPage(PageOptions options = {});

  // True once the page runs the program; otherwise Failure() says why.
  bool Ready() const { return ready_; }
  const std::string& Failure() const { return failure_; }

  // Types bytes into the terminal as the keys that send them.
  void Send(std::string_view bytes);
  // Presses a key on the browser's keyboard ("Enter", "Control+ArrowLeft", "F1").
  void Press(std::string_view key);
  void Reload();
  // Presses a key wherever the page's focus is (the terminal or not).
  void PressWhereFocused(std::string_view key);
  // Text given as a phone's keyboard gives it (its input method, not key events).
  void InsertText(std::string_view text);
  // A touch on the middle of the element.
  void Tap(std::string_view selector);
  // A screenshot of the cells from row top, column left to row bottom, column right (1 and up).
  CellsPicture Picture(int top, int left, int bottom, int right);
  // axe-core's violations on the page, or with a job number on that print job's printable view: one
  // "rule: elements" each.
  std::vector<std::string> AxeViolations(int job = 0);

  // Takes snapshots until the condition holds (true) or the timeout passes (false).
  bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kDefaultTimeout);
  bool WaitForRow(int row, std::string_view text, std::chrono::milliseconds timeout = kDefaultTimeout);
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = kDefaultTimeout);
  // Takes snapshots until the screen has not changed for the quiet time.
  void Settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(300));
  // Waits until the program has ended (the page then offers to start it again).
  bool WaitForExit(std::chrono::milliseconds timeout = kDefaultTimeout);

  // From the last snapshot.
  const PageSnapshot& Last() const { return last_; }
  bool Exited() const { return last_.phase == "ended"; }
  int ExitCode() const { return last_.exit_status; }
  std::string RowText(int row) const;
  CursorPosition Cursor() const { return last_.cursor; }
  int BellCount() const { return last_.bells; }
  // The colours of a cell, read afresh.
  CellColours Colours(int row, int column);
  // Every cell's colours, read afresh: [row - 1][column - 1].
  std::vector<std::vector<CellColours>> AllColours();

  // The value of a JavaScript expression in the page, as JSON.
  std::string Evaluate(std::string_view expression);
  // Saves print job n (1 and up) as its download link offers it, or its printable view as the browser's PDF.
  bool DownloadPrintJob(int job, const std::string& path);
  bool PrintViewPdf(int job, const std::string& path);

  // The page's uncaught errors and what its policy refused, since the last ask.
  std::vector<std::string> Errors();
  // The page's server gone (false: every request dropped) or back.
  bool SetNetwork(bool on);
  // The server sends the service worker of another build of the page from now on.
  bool Rebuild();
  // Why Chromium would not install the page as a web app (none: it would); nothing in another browser.
  std::optional<std::vector<std::string>> InstallabilityErrors();

  // The screen with row numbers and the page's state, for failure messages.
  std::string Dump() const;

 private:
  // Sends one request and reads its answer's lines; false (and failure_) when it failed.
  bool Request(const std::string& json, std::vector<std::string>* lines = nullptr);
  bool Snapshot();
  bool ReadLine(std::string& line, std::chrono::milliseconds timeout);

  pid_t driver_ = -1;
  int to_driver_ = -1;
  int from_driver_ = -1;
  std::string pending_;  // bytes read from the driver past the last line taken
  std::string temp_dir_;  // the driver's and the browser's temporary files, removed at the end
  bool ready_ = false;
  std::string failure_;
  PageSnapshot last_;
};

// The text of a file, or nothing.
std::optional<std::string> ReadFile(const std::string& path);

}  // namespace web
