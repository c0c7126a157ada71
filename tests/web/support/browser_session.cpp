// The page driver as a child process of the test: requests on its standard input, answers on its
// standard output, and its temporary files (the browser's profile) in a directory of the session's own.
#include "support/browser_session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Runs the page driver as a child process and talks to it in lines: one JSON request goes out, and
// a head line "ok N" followed by N lines comes back. The constructor checks its pipes, forks the
// driver and opens a page. Later calls go through Request, which reads the answer with ReadLine.
// Snapshot turns one such answer into last_, and the waits take snapshot after snapshot until that
// state satisfies them. Row, cursor and exit readers see just the latest snapshot, so a wait has
// to come before them, while colours, pictures and evaluated expressions are asked for afresh.
extern char** environ;

namespace web {
namespace {

using Clock = std::chrono::steady_clock;

// Applies to each line of an answer separately, so an answer of many lines may take longer in
// total.
constexpr std::chrono::milliseconds kRequestTimeout{30000};
constexpr std::chrono::milliseconds kPollInterval{20};

// The source tree is where the driver script and node_modules are looked for; the page directory
// is what the driver is given to open.
const std::string kSourceDir = NUMORA_SOURCE_DIR;
const std::string kPageDir = NUMORA_WEB_PAGE;

// The path of a program on PATH, or empty.
std::string OnPath(const std::string& name) {
  // An unset PATH reads as an empty one and finds nothing. The first directory with an executable
  // file of that name wins, and the full path is returned because execve does not search PATH
  // itself.
  const char* path = std::getenv("PATH");
  std::stringstream directories(path != nullptr ? path : "");
  for (std::string directory; std::getline(directories, directory, ':');) {
    std::string candidate = directory + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// A string as a JSON string literal.
std::string Json(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Without the cast, bytes from 0x80 up could be negative and pass for control characters; as
    // it is, UTF-8 text goes through unchanged.
    const auto code = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (code < 0x20 || code == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A colour as the driver writes it: six hex digits, or "d" for the terminal's default.
void ParseColour(const std::string& text, Rgb& rgb, bool& is_default) {
  // For the default colour rgb is left as it was, so callers must look at is_default first.
  // Otherwise the digits are split by byte: "0000AA" gives red 0, green 0, blue 170.
  is_default = text == "d";
  if (is_default) return;
  const unsigned long value = std::stoul(text, nullptr, 16);
  rgb = Rgb{static_cast<int>(value >> 16 & 0xff), static_cast<int>(value >> 8 & 0xff), static_cast<int>(value & 0xff)};
}

// mkdtemp writes the chosen name over the X's, so the template has to be a writable array. An
// empty result means failure, which the constructor tests for.
std::string MakeTemporaryDirectory() {
  char name[] = "/tmp/numora-web-XXXXXX";
  return mkdtemp(name) != nullptr ? name : "";
}

}  // namespace

// Any value other than exactly "firefox", or none, means chromium.
std::string BrowserName() {
  const char* browser = std::getenv("NUMORA_PAGE_BROWSER");
  return browser != nullptr && std::string_view(browser) == "firefox" ? "firefox" : "chromium";
}

// Reports the first thing missing, not a list. Firefox counts as installed under either of its two
// program names.
std::string MissingForPageTests() {
  if (access((kPageDir + "/index.html").c_str(), R_OK) != 0) {
    return "the page is not built (bash scripts/web.sh builds " + kPageDir + ")";
  }
  if (OnPath("node").empty()) return "node is not installed";
  if (BrowserName() == "firefox") {
    if (OnPath("firefox-esr").empty() && OnPath("firefox").empty()) {
      return "firefox-esr is not installed (apt-get install firefox-esr)";
    }
  } else if (OnPath("chromium").empty()) {
    return "chromium is not installed (apt-get install chromium)";
  }
  if (access((kSourceDir + "/node_modules/puppeteer-core/package.json").c_str(), R_OK) != 0) {
    return "the npm packages are not installed (npm ci)";
  }
  return "";
}

// An empty file gives an empty string, a file that cannot be opened gives nothing, so callers can
// tell the two apart.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

BrowserSession::BrowserSession(PageOptions options) {
  temp_dir_ = MakeTemporaryDirectory();
  int requests[2], answers[2];
  // Close-on-exec keeps the test's own pipe ends out of the driver. If the driver inherited the
  // write end of its own input, closing to_driver_ would never show it the end of input.
  if (temp_dir_.empty() || pipe2(requests, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) {
    failure_ = "no pipes for the page driver";
    return;
  }
  const std::string node = OnPath("node");
  const std::string script = kSourceDir + "/tests/web/support/page_driver.mjs";
  // The environment is copied without any TMPDIR of the test's own, so the one added below is the
  // sole entry and the temporary files land in this session's directory.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string_view(*entry).starts_with("TMPDIR=")) continue;
    environment.emplace_back(*entry);
  }
  environment.push_back("TMPDIR=" + temp_dir_);
  driver_ = fork();
  if (driver_ == 0) {
    // The copies dup2 makes do not carry close-on-exec, so these two survive execve as the
    // driver's standard input and output.
    dup2(requests[0], STDIN_FILENO);
    dup2(answers[1], STDOUT_FILENO);
    std::vector<char*> env;
    for (std::string& entry : environment) env.push_back(entry.data());
    env.push_back(nullptr);
    const char* argv[] = {node.c_str(), script.c_str(), kPageDir.c_str(), nullptr};
    execve(node.c_str(), const_cast<char* const*>(argv), env.data());
    // Leaves without running the exit handlers or flushing the output buffers that fork copied
    // from the test process.
    _exit(127);
  }
  // The parent gives up the child's ends so that a dead driver can be noticed: reading then meets
  // the end of file instead of waiting out the timeout.
  close(requests[0]);
  close(answers[1]);
  to_driver_ = requests[1];
  from_driver_ = answers[0];
  // Writing to a driver that has died then returns an error, which Request reports, instead of a
  // signal that would kill the whole test process.
  signal(SIGPIPE, SIG_IGN);
  OpenPage(options);
}

// Ready needs a first snapshot as well as the opened page, so that Last() holds real state as soon
// as Ready() is true. Called without options it uses the defaults, not those of the previous page.
bool BrowserSession::OpenPage(PageOptions options) {
  std::string open = std::string("{\"op\":\"open\",\"file\":") + (options.from_disk ? "true" : "false") +
                     ",\"time\":" + (options.fixed_time.empty() ? "null" : Json(options.fixed_time)) +
                     ",\"strict\":" + (options.strict_policy ? "true" : "false") +
                     ",\"width\":" + std::to_string(options.width) + ",\"height\":" + std::to_string(options.height) +
                     ",\"scale\":" + std::to_string(options.scale) + ",\"touch\":" + (options.touch ? "true" : "false") + "}";
  ready_ = Request(open) && Snapshot();
  return ready_;
}

// The order matters: the errors are asked for while the driver still listens, then its input is
// closed, and the directory is removed once the process is gone and no longer writes there. A
// driver that has not ended after 10 seconds is killed. Errors a test has already fetched are not
// seen here again.
BrowserSession::~BrowserSession() {
  // Whatever the test, nothing of the page may be refused by its policy.
  if (ready_) {
    for (const std::string& error : Errors()) {
      if (error.starts_with("refused by the page's policy")) ADD_FAILURE() << error;
    }
  }
  if (to_driver_ >= 0) close(to_driver_);  // the end of its input ends the driver, which closes the browser
  if (driver_ > 0) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(driver_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(driver_, SIGKILL);
        waitpid(driver_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(kPollInterval);
    }
  }
  if (from_driver_ >= 0) close(from_driver_);
  std::error_code ignored;
  if (!temp_dir_.empty()) std::filesystem::remove_all(temp_dir_, ignored);
}

bool BrowserSession::ReadLine(std::string& line, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Buffered lines are served before the clock is looked at. If one read brings "ok 2", "a" and
    // "b" together, the next two calls take their lines from pending_ without touching the pipe.
    size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd waiting{from_driver_, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, and the deadline check above decides
    // whether to give up.
    if (poll(&waiting, 1, static_cast<int>(left.count())) <= 0) continue;
    char block[65536];
    ssize_t count = read(from_driver_, block, sizeof block);
    if (count <= 0) return false;
    pending_.append(block, static_cast<size_t>(count));
  }
}

// When this fails, failure_ says why, and a later success does not clear it. With no driver pipe
// it returns at once and keeps the reason the constructor set.
bool BrowserSession::Request(const std::string& json, std::vector<std::string>* lines) {
  if (to_driver_ < 0) return false;
  const std::string request = json + "\n";
  if (write(to_driver_, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
    failure_ = "the page driver has gone";
    return false;
  }
  std::string head;
  if (!ReadLine(head, kRequestTimeout)) {
    failure_ = "no answer from the page driver to " + json;
    return false;
  }
  if (!head.starts_with("ok ")) {
    failure_ = head + " (request " + json + ")";
    return false;
  }
  // The number after "ok " says how many lines follow: "ok 26" means 26 more. All of them must be
  // read, or the next request would take the leftovers for its own answer.
  const int count = std::stoi(head.substr(3));
  std::vector<std::string> read_lines(count);
  for (std::string& text : read_lines) {
    if (!ReadLine(text, kRequestTimeout)) {
      failure_ = "the page driver's answer to " + json + " was cut short";
      return false;
    }
  }
  // Handed over only when complete, so a caller's vector is untouched after a failure.
  if (lines != nullptr) *lines = std::move(read_lines);
  return true;
}

// The first line holds the state as words separated by blanks, read in a fixed order that must
// match what the driver writes; the remaining lines are the screen's rows. last_ is replaced only
// at the end, so a failed request leaves the previous snapshot in place.
bool BrowserSession::Snapshot() {
  std::vector<std::string> lines;
  if (!Request("{\"op\":\"snapshot\"}", &lines) || lines.empty()) return false;
  std::istringstream head(lines[0]);
  PageSnapshot snapshot;
  std::string exit_status;
  int visible = 0, alt = 0;
  head >> snapshot.phase >> exit_status >> snapshot.bells >> snapshot.cursor.row >> snapshot.cursor.column >>
      snapshot.cursor_shape >> visible >> alt >> snapshot.runs >> snapshot.print_jobs >> snapshot.first_screen_ms;
  // No exit status yet is kept as -1, apart from a real status such as 0 or 130.
  snapshot.exit_status = exit_status == "null" || exit_status.empty() ? -1 : std::stoi(exit_status);
  snapshot.cursor_visible = visible != 0;
  snapshot.alt_screen = alt != 0;
  snapshot.rows.assign(lines.begin() + 1, lines.end());
  last_ = std::move(snapshot);
  return true;
}

// The result of the request is dropped here and in the other key and touch calls; a failure shows
// up through failure_, which Dump() prints.
void BrowserSession::Send(std::string_view bytes) { Request("{\"op\":\"type\",\"text\":" + Json(bytes) + "}"); }

void BrowserSession::Press(std::string_view key) { Request("{\"op\":\"press\",\"key\":" + Json(key) + "}"); }

void BrowserSession::Reload() { Request("{\"op\":\"reload\"}"); }

void BrowserSession::PressWhereFocused(std::string_view key) { Request("{\"op\":\"key\",\"key\":" + Json(key) + "}"); }

void BrowserSession::InsertText(std::string_view text) { Request("{\"op\":\"insert\",\"text\":" + Json(text) + "}"); }

void BrowserSession::Tap(std::string_view selector) { Request("{\"op\":\"tap\",\"selector\":" + Json(selector) + "}"); }

CellsPicture BrowserSession::Picture(int top, int left, int bottom, int right) {
  std::vector<std::string> lines;
  CellsPicture picture;
  const std::string request = "{\"op\":\"picture\",\"top\":" + std::to_string(top) + ",\"left\":" + std::to_string(left) +
                              ",\"bottom\":" + std::to_string(bottom) + ",\"right\":" + std::to_string(right) + "}";
  // Without a proper answer the defaults stay, and their -1 values cannot be mistaken for a
  // measured count or spread.
  if (!Request(request, &lines) || lines.size() != 4) return picture;
  std::istringstream(lines[0]) >> picture.width >> picture.height;
  picture.not_grey = std::stol(lines[1]);
  picture.row_spread = std::stoi(lines[2]);
  picture.column_spread = std::stoi(lines[3]);
  return picture;
}

std::vector<std::string> BrowserSession::AxeViolations(int job) {
  std::vector<std::string> lines;
  // A failed request comes back as an entry of its own, so a test that expects an empty list fails
  // instead of passing unchecked.
  if (!Request("{\"op\":\"axe\",\"job\":" + std::to_string(job) + "}", &lines)) return {"(no answer: " + failure_ + ")"};
  return lines;
}

// The condition runs after a fresh snapshot and at least once, even with a zero timeout. A failed
// snapshot ends the wait immediately.
bool BrowserSession::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (!Snapshot()) return false;
    if (condition()) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

// The whole row must equal the text, whereas WaitForText accepts it anywhere within a single row
// and does not find text broken across two.
bool BrowserSession::WaitForRow(int row, std::string_view text, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return RowText(row) == text; }, timeout);
}

bool BrowserSession::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return WaitUntil(
      [&] {
        for (const std::string& row : last_.rows) {
          if (row.find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

// Each change of rows, cursor position or phase restarts the quiet time: with 300 ms, a change
// seen at 200 ms means returning at about 500 ms at the earliest. It also returns, without saying
// so, at the default timeout or when a snapshot fails.
void BrowserSession::Settle(std::chrono::milliseconds quiet) {
  auto same_since = Clock::now();
  PageSnapshot before = last_;
  const auto deadline = Clock::now() + kDefaultTimeout;
  while (Clock::now() < deadline && Snapshot()) {
    if (last_.rows != before.rows || last_.cursor != before.cursor || last_.phase != before.phase) {
      before = last_;
      same_since = Clock::now();
    } else if (Clock::now() - same_since >= quiet) {
      return;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

// Only the phase "ended" counts; a page that stops in another phase waits out the timeout.
bool BrowserSession::WaitForExit(std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return last_.phase == "ended"; }, timeout);
}

std::string BrowserSession::RowText(int row) const {
  // A row outside the snapshot reads as empty, just like a blank one.
  if (row < 1 || row > static_cast<int>(last_.rows.size())) return "";
  return last_.rows[row - 1];
}

std::vector<std::vector<CellColours>> BrowserSession::AllColours() {
  std::vector<std::string> lines;
  std::vector<std::vector<CellColours>> cells;
  if (!Request("{\"op\":\"colours\"}", &lines)) return cells;
  for (const std::string& line : lines) {
    // One line per screen row, its cells separated by blanks, each written foreground/background:
    // "AAAAAA/d" is light grey on the default background.
    std::istringstream items(line);
    std::vector<CellColours>& row = cells.emplace_back();
    for (std::string item; items >> item;) {
      CellColours colours;
      const size_t slash = item.find('/');
      ParseColour(item.substr(0, slash), colours.foreground, colours.default_foreground);
      ParseColour(item.substr(slash + 1), colours.background, colours.default_background);
      row.push_back(colours);
    }
  }
  return cells;
}

// Fetches the whole screen for one cell, so a test of many cells is quicker with AllColours(). A
// position off the screen gives a default CellColours.
CellColours BrowserSession::Colours(int row, int column) {
  std::vector<std::vector<CellColours>> cells = AllColours();
  if (row < 1 || row > static_cast<int>(cells.size()) || column < 1 ||
      column > static_cast<int>(cells[row - 1].size())) {
    return {};
  }
  return cells[row - 1][column - 1];
}

std::string BrowserSession::Evaluate(std::string_view expression) {
  std::vector<std::string> lines;
  // An empty result means the request failed or answered nothing; an empty JavaScript string
  // arrives as two quotation marks.
  if (!Request("{\"op\":\"eval\",\"js\":" + Json(expression) + "}", &lines) || lines.empty()) return "";
  return lines[0];
}

bool BrowserSession::DownloadPrintJob(int job, const std::string& path) {
  return Request("{\"op\":\"download\",\"job\":" + std::to_string(job) + ",\"path\":" + Json(path) + "}");
}

bool BrowserSession::PrintViewPdf(int job, const std::string& path) {
  return Request("{\"op\":\"pdf\",\"job\":" + std::to_string(job) + ",\"path\":" + Json(path) + "}");
}

std::vector<std::string> BrowserSession::Errors() {
  std::vector<std::string> lines;
  Request("{\"op\":\"errors\"}", &lines);
  return lines;
}

bool BrowserSession::SetNetwork(bool on) {
  return Request(std::string("{\"op\":\"network\",\"on\":") + (on ? "true" : "false") + "}");
}

bool BrowserSession::Rebuild() { return Request("{\"op\":\"rebuild\"}"); }

// An empty list means the page could be installed; nothing at all means another browser or a
// failed request.
std::optional<std::vector<std::string>> BrowserSession::InstallabilityErrors() {
  if (BrowserName() != "chromium") return std::nullopt;
  std::vector<std::string> lines;
  if (!Request("{\"op\":\"installability\"}", &lines)) return std::nullopt;
  return lines;
}

std::string BrowserSession::Dump() const {
  std::ostringstream out;
  out << "\n--- page: " << last_.phase << ", exit " << last_.exit_status << ", cursor " << last_.cursor.row << ","
      << last_.cursor.column << " " << last_.cursor_shape << (last_.cursor_visible ? " shown" : " hidden")
      << ", bells " << last_.bells << ", runs " << last_.runs << (failure_.empty() ? "" : ", failure: " + failure_)
      << "\n";
  // Row numbers below 10 get a leading blank so that the screen's columns line up.
  for (size_t i = 0; i < last_.rows.size(); ++i) out << (i + 1 < 10 ? " " : "") << i + 1 << "|" << last_.rows[i] << "\n";
  return out.str();
}

}  // namespace web
