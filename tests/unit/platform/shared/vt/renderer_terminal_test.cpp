// Tests of the terminal display's own traffic with the terminal: waiting on a slow terminal (through the
// Linux descriptor sink), the start and restore sequences, and the options from what the terminal tells.
#include "platform/shared/vt/renderer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "console/screen.h"
#include "console_fakes.h"
#include "platform/posix/write_all.h"
#include "platform/shared/vt/colours.h"
#include "platform/shared/vt/virtual_terminal.h"

namespace {

RenderOptions Options(ColourDepth depth) { return RenderOptions{depth, true, false, 25, 80}; }

// How the virtual terminal describes an EGA colour drawn in 24-bit colour.
std::string TrueColour(uint8_t colour) {
  Rgb rgb = EgaToRgb(colour);
  return "rgb(" + std::to_string(rgb.red) + "," + std::to_string(rgb.green) + "," + std::to_string(rgb.blue) + ")";
}

// A terminal slower than the program: the write end refuses more (EAGAIN) until the reader catches up;
// every byte still arrives, in order.
TEST(TerminalDisplaySlowTerminal, WaitsAndLosesNothing) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  fcntl(fds[1], F_SETPIPE_SZ, 4096);
  fcntl(fds[1], F_SETFL, O_NONBLOCK);
  Screen screen(DisplayGeometry{25, 80, true});
  screen.SetDisplayMode(9);
  for (int i = 0; i < 24 * 80; ++i) {
    screen.SetColours(i % 16, 7);  // a colour change at every cell: tens of kilobytes
    screen.EchoGlyph(static_cast<uint8_t>('A' + i % 26));
  }
  std::string received;
  std::thread reader([&] {
    char buffer[512];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<size_t>(got));
  });
  DescriptorSink sink(fds[1]);
  TerminalDisplay display(sink, Options(ColourDepth::kTrueColour));
  display.Show(screen);
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_FALSE(display.lost());
  EXPECT_GT(received.size(), 4096u * 4);
  VirtualTerminal terminal(25, 80, true);
  terminal.Feed(received);
  for (int i = 0; i < 24 * 80; i += 37) {
    SCOPED_TRACE(i);
    EXPECT_EQ(terminal.GlyphAt(i / 80 + 1, i % 80 + 1), static_cast<char32_t>('A' + i % 26));
    EXPECT_EQ(terminal.Foreground(i / 80 + 1, i % 80 + 1), TrueColour(screen.palette()[i % 16]));
  }
}

// The start and the end of the program's display: the user's own screen comes back as it was.
TEST(TerminalDisplayStartAndRestore, AlternateScreenGivesTheUsersScreenBack) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  VirtualTerminal terminal(25, 80, true, true);
  terminal.Feed("user's own text\r\n$ ");
  Screen screen(DisplayGeometry{25, 80, true});
  RenderOptions options = Options(ColourDepth::kTrueColour);
  DescriptorSink sink(fds[0]);
  TerminalDisplay display(sink, options);
  terminal.Feed(DisplayStartSequence(options));
  EXPECT_FALSE(terminal.cursor_visible);
  screen.PutScreenText("Do you want instructions? ");
  screen.ShowCursorMark(true);
  display.Show(screen);
  std::string bytes(1 << 16, '\0');
  ssize_t got = recv(fds[1], bytes.data(), bytes.size(), MSG_DONTWAIT);
  ASSERT_GT(got, 0);
  terminal.Feed(std::string_view(bytes.data(), static_cast<size_t>(got)));
  EXPECT_EQ(terminal.RowText(1), "Do you want instructions?");
  EXPECT_EQ(terminal.cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);
  terminal.Feed(DisplayRestoreSequence(options));
  EXPECT_EQ(terminal.RowText(1), "user's own text");
  EXPECT_EQ(terminal.RowText(2), "$");
  EXPECT_TRUE(terminal.cursor_visible);
  close(fds[0]);
  close(fds[1]);

  RenderOptions linux_console = options;
  linux_console.linux_console = true;
  EXPECT_EQ(DisplayStartSequence(linux_console).find("1049"), std::string_view::npos) << "no alternate screen";
  EXPECT_NE(DisplayRestoreSequence(linux_console).find("\x1b[H\x1b[2J"), std::string_view::npos);
  EXPECT_NE(DisplayRestoreSequence(linux_console).find("\x1b[?0c"), std::string_view::npos);
}

// GNU screen with its default settings has no alternate screen: the end clears what the program drew, so
// the shell's screen holds nothing of it (and a terminal with one still comes back as found).
TEST(TerminalDisplayOnTerminal, InsideGnuScreenTheEndClearsTheScreenBeforeLeavingIt) {
  TerminalTraits traits{"screen", nullptr, nullptr, true};
  traits.gnu_screen = true;
  RenderOptions options = RenderOptionsFor(25, 80, traits);
  ASSERT_TRUE(options.gnu_screen);
  for (bool alternate_screen : {false, true}) {
    SCOPED_TRACE(alternate_screen ? "with an alternate screen" : "without one");
    VirtualTerminal terminal(25, 80, true, alternate_screen);
    terminal.Feed("$ numora\r\n");
    terminal.Feed(DisplayStartSequence(options));
    terminal.Feed("\x1b[44mDo you want instructions?\x1b[25;1H1LIST");
    terminal.Feed(DisplayRestoreSequence(options));
    EXPECT_EQ(terminal.RowText(1), alternate_screen ? "$ numora" : "");
    for (int row = 2; row <= 25; ++row) EXPECT_EQ(terminal.RowText(row), "") << "row " << row;
  }
}

TEST(RenderOptionsFor, ColourDepthAndConsoleKindFromTheTerminalsTraits) {
  struct Case { const char* name; const char* colorterm; const char* term; const char* no_color; ColourDepth depth; bool linux_console; };
  constexpr Case kCases[] = {
      {"truecolor", "truecolor", "xterm-256color", nullptr, ColourDepth::kTrueColour, false},
      {"24bit", "24bit", "xterm", nullptr, ColourDepth::kTrueColour, false},
      {"letter case of COLORTERM", "TrueColor", "xterm", nullptr, ColourDepth::kTrueColour, false},
      {"COLORTERM that only begins so", "truecolors", "xterm", nullptr, ColourDepth::kStandard16, false},
      {"256-colour TERM", nullptr, "xterm-256color", nullptr, ColourDepth::k256, false},
      {"plain xterm", nullptr, "xterm", nullptr, ColourDepth::kStandard16, false},
      {"Linux console", nullptr, "linux", nullptr, ColourDepth::kStandard16, true},
      {"NO_COLOR wins", "truecolor", "xterm-256color", "1", ColourDepth::kNone, false},
      {"empty NO_COLOR is not set", nullptr, "xterm", "", ColourDepth::kStandard16, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RenderOptions options = RenderOptionsFor(30, 120, TerminalTraits{c.term, c.colorterm, c.no_color, true});
    EXPECT_EQ(options.depth, c.depth);
    EXPECT_EQ(options.linux_console, c.linux_console);
    EXPECT_EQ(options.rows, 30);
    EXPECT_EQ(options.columns, 120);
  }
}

}  // namespace
