// numora.exe in wine's own console window (as a double-click starts it), on an X display of the test's own:
// that console does not act on VT sequences, so the program draws its cells. console_peek.exe, attached to
// the console, reads the window back and types the answers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/fault_setup.h"
#include "support/launcher.h"
#include "support/program_run.h"
#include "wine/wine_prefix.h"

namespace e2e {
namespace {

constexpr std::chrono::seconds kWindowWait{10};

// The console's window as console_peek.exe read it: its size, cursor, and each row's text and attributes.
struct Window {
  int columns = 0;
  int rows = 0;
  std::vector<std::string> text;
  std::vector<std::string> attributes;  // two hex digits a cell
  int Attribute(int row, int column) const {
    return std::stoi(attributes.at(row - 1).substr((column - 1) * 2, 2), nullptr, 16);
  }
  bool Shows(std::string_view words) const {
    for (const std::string& row : text) {
      if (row.find(words) != std::string::npos) return true;
    }
    return false;
  }
};

class WineWindow : public faults::RunDirectories {
 protected:
  void SetUp() override {
    if (std::string(NUMORA_CONSOLE_PEEK_EXE).empty()) GTEST_SKIP() << "console_peek.exe was not built (no mingw-w64)";
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no X server for wine's window (apt-get install xvfb)";
    directory_ = Directory();
    struct stat found {};
    socket_directory_made_ = stat(kSocketDirectory, &found) != 0;
    // A display number no other X server holds.
    for (int number = 90; number < 140 && display_.empty(); ++number) {
      std::string lock = "/tmp/.X";
      lock += std::to_string(number);
      lock += "-lock";
      struct stat ignored {};
      if (stat(lock.c_str(), &ignored) != 0) display_ = std::string(":").append(std::to_string(number));
    }
    ASSERT_FALSE(display_.empty());
    LaunchOptions x;
    x.other_command = {"/usr/bin/Xvfb", display_, "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
    x.directory = directory_;
    x.frozen_time.clear();
    x.output = OutputKind::kFile;
    x.output_file = directory_ + "/xvfb.log";
    x.stderr_path = directory_ + "/xvfb.err";
    x_server_ = std::make_unique<ProgramProcess>(x);
    ASSERT_TRUE(x_server_->Started());
    const std::string socket = "/tmp/.X11-unix/X" + display_.substr(1);
    for (int wait = 0; wait < 100 && access(socket.c_str(), F_OK) != 0; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(access(socket.c_str(), F_OK), 0) << "the X server did not start: " << ::ReadFile(directory_ + "/xvfb.err");
  }
  void TearDown() override {
    // Asked to end, the X server removes its lock and socket from /tmp.
    if (x_server_ && kill(x_server_->pid(), SIGTERM) == 0 && !x_server_->WaitForExit(kWindowWait)) x_server_->Kill();
    // The sockets' directory that this X server made goes with it, when nothing else is in it.
    if (socket_directory_made_) rmdir(kSocketDirectory);
    RunDirectories::TearDown();
  }

  // Runs console_peek.exe with the words; true when it says it is done.
  bool Peek(const std::vector<std::string>& words) {
    LaunchOptions options;
    options.other_command = {wine::WineLoader(), NUMORA_CONSOLE_PEEK_EXE};
    options.arguments = words;
    options.directory = directory_;
    options.frozen_time.clear();
    options.environment = {{"DISPLAY", display_}};
    ProgramProcess peek(options);
    peek.CloseInput();
    return peek.WaitForExit(kWindowWait) && peek.exit_code() == 0 && peek.output().find("done") != std::string::npos;
  }

  // The window of the console of the program named, once it shows the words (nullopt: it does not).
  std::optional<Window> WindowShowing(const std::string& program, std::string_view words) {
    for (auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < kWindowWait;) {
      const std::string file = "window.txt";
      std::remove((directory_ + "/" + file).c_str());
      if (Peek({"read", program, file})) {
        Window window;
        std::istringstream in(::ReadFile(directory_ + "/" + file));
        in >> window.columns >> window.rows;
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
          window.text.push_back(line);
          std::getline(in, line);
          window.attributes.push_back(line);
        }
        if (window.Shows(words)) return window;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return std::nullopt;
  }

  static constexpr const char* kSocketDirectory = "/tmp/.X11-unix";
  std::string directory_;
  bool socket_directory_made_ = false;  // /tmp/.X11-unix was not there before this test's X server
  std::string display_;
  std::unique_ptr<ProgramProcess> x_server_;
};

TEST_F(WineWindow, TheWindowConsoleShowsTheScreenInThePcsColoursAndIsGivenBack) {
  // cmd keeps the window for a while after the program (reading no keys), so that what the program gave
  // back can be read.
  // Paths as wine's drive Z: shows them.
  auto windows_path = [](std::string_view path) {
    std::string shown = "Z:";
    for (char c : path) shown += c == '/' ? '\\' : c;
    return shown;
  };
  std::string commands = "cd /d " + windows_path(directory_) + "& echo numora-before& ";
  commands += windows_path(NUMORA_WINDOWS_EXE);
  commands += "& ping -n 60 127.0.0.1 > nul";
  LaunchOptions options;
  // A desktop of its own on the test's display (the prefix's default desktop has none).
  options.other_command = {wine::WineLoader(), "explorer", "/desktop=numora-window,1024x768", "wineconsole", "cmd", "/c", commands};
  options.directory = directory_;
  options.frozen_time.clear();
  options.environment = {{"DISPLAY", display_}};
  ProgramProcess window(options);
  window.CloseInput();
  ASSERT_TRUE(window.Started());

  std::optional<Window> start = WindowShowing("numora.exe", "Do you need a copy of the Manual");
  ASSERT_TRUE(start) << "numora.exe's first question never showed in the window";
  EXPECT_EQ(start->columns, 80);
  EXPECT_EQ(start->rows, 25);
  EXPECT_FALSE(start->Shows("\x1b")) << "VT sequences shown as text";
  EXPECT_FALSE(start->Shows("\u2190[")) << "VT sequences shown as text";

  ASSERT_TRUE(Peek({"type", "numora.exe", "N\r"}));
  std::optional<Window> banner = WindowShowing("numora.exe", "How many quick pick numbers");
  ASSERT_TRUE(banner) << "the banner never showed";
  EXPECT_EQ(banner->Attribute(1, 1), 0x71) << "not blue on light grey";
  EXPECT_EQ(banner->Attribute(25, 80), 0x71) << "the grid is not light grey to its last cell";

  ASSERT_TRUE(Peek({"type", "numora.exe", "3\rN\r"}));
  ASSERT_TRUE(WindowShowing("numora.exe", "Do you want to see the numbers")) << "the sets were not made";
  const std::string sets = ::ReadFile(directory_ + "/lotto.tmp");
  size_t count = 0;
  for (size_t at = sets.find("Lotto Quick pick"); at != std::string::npos; at = sets.find("Lotto Quick pick", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 3u) << sets;
  ASSERT_TRUE(Peek({"type", "numora.exe", "N\rN\rN\rN\rN\r"}));
  std::optional<Window> after = WindowShowing("cmd.exe", "numora-before");
  ASSERT_TRUE(after) << "the window's buffer was not given back";
  EXPECT_FALSE(after->Shows("PROGRAM NAME")) << "the program's screen was left in the window";
  EXPECT_FALSE(after->Shows("\x1b") || after->Shows("\u2190[")) << "VT sequences written to the window";
  EXPECT_NE(after->Attribute(1, 1), 0x71);
  EXPECT_TRUE(Peek({"break", "cmd.exe"}));  // the wait ends, and with it cmd
}

}  // namespace
}  // namespace e2e
