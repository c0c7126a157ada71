// Tests of the terminal display: the screen model drawn into a libvterm terminal through a socket that
// keeps each write apart, checked as text, colours and cursor; the bytes each update costs; resizing,
// small terminals, the Linux console's cursor shapes and a terminal that goes away.
#include "platform/shared/vt/renderer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/screen.h"
#include "console_fakes.h"
#include "platform/posix/write_all.h"
#include "platform/shared/vt/colours.h"
#include "platform/shared/vt/cp437.h"
#include "platform/shared/vt/virtual_terminal.h"

namespace {

// Each test opens the fixture with a terminal size and colour depth, changes the Screen model, and
// has the TerminalDisplay show it. The bytes come back through the socket and are fed to the
// VirtualTerminal, so a test can judge both what was sent and what it looks like. Open must come
// first, because it builds the sink, display, model and terminal that the other helpers use. The
// terminal keeps its state between updates, so bytes taken from the socket have to be fed to it in
// order or later comparisons fail. The options saved by Open also tell the full comparison how
// large the terminal is.
RenderOptions Options(ColourDepth depth, int rows = 25, int columns = 80, bool utf8 = true) {
  return RenderOptions{depth, utf8, false, rows, columns};
}

// How the virtual terminal describes an EGA colour drawn at a colour depth.
std::string Expected(ColourDepth depth, uint8_t colour) {
  // The expected text comes from the conversions in colours.h; the literal values in
  // Mode9IsBlueOnLightGreyAtEveryDepth pin the results without them. Colour 1 is rgb(0,0,170) in
  // 24-bit, index 19 of 256 and index 4 of 16.
  Rgb rgb = EgaToRgb(colour);
  switch (depth) {
    case ColourDepth::kTrueColour:
      return "rgb(" + std::to_string(rgb.red) + "," + std::to_string(rgb.green) + "," + std::to_string(rgb.blue) + ")";
    case ColourDepth::k256:
      return "index " + std::to_string(Nearest256(rgb));
    case ColourDepth::kStandard16:
      return "index " + std::to_string(Nearest16(rgb));
    // Without colours the terminal keeps its own, which VirtualTerminal describes by this same
    // word.
    default:
      return "default";
  }
}

// A screen model on fakes, a TerminalDisplay writing into one end of a packet socket (each update one
// packet, through the Linux descriptor sink), and a virtual
// terminal fed from the other end.
class RendererTest : public ::testing::Test {
 protected:
  // The options give the terminal's size and the geometry the model's, and the two may differ.
  // Both default to 25 rows of 80 columns.
  void Open(RenderOptions options, DisplayGeometry geometry = {25, 80, true}) {
    // A sequenced packet socket keeps message boundaries, so one write arrives as one recv. A
    // stream socket could join several writes, and Writes could no longer count them. The display
    // writes to the first descriptor and the test reads from the second.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds_), 0);
    // This copy serves ExpectTerminalShowsModel. A test that resizes the terminal must change its
    // rows and columns too.
    options_ = options;
    sink_ = std::make_unique<DescriptorSink>(fds_[0]);
    display_ = std::make_unique<TerminalDisplay>(*sink_, options);
    screen_ = std::make_unique<Screen>(geometry);
    terminal_ = std::make_unique<VirtualTerminal>(options.rows, options.columns, options.utf8);
  }
  void TearDown() override {
    for (int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }

  // The writes the display made since the last look, each as one string.
  std::vector<std::string> Writes() {
    std::vector<std::string> writes;
    // The buffer holds 262144 bytes. It must be larger than the largest update, since recv cuts a
    // packet that does not fit and drops the rest.
    std::string buffer(1 << 18, '\0');
    for (;;) {
      // MSG_DONTWAIT makes recv fail at once when the queue is empty, which ends the loop; a
      // blocking call would hang the test there.
      ssize_t got = recv(fds_[1], buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (got <= 0) break;
      writes.emplace_back(buffer.data(), static_cast<size_t>(got));
    }
    return writes;
  }

  // Shows the model, feeds what was written to the terminal and gives those bytes; at most one write.
  std::string Update() {
    display_->Show(*screen_);
    std::vector<std::string> writes = Writes();
    // No write at all is allowed, because an update without changes sends nothing. Two writes
    // would let a terminal show a half-drawn screen between them.
    EXPECT_LE(writes.size(), 1u);
    std::string bytes;
    for (const std::string& write : writes) bytes += write;
    terminal_->Feed(bytes);
    return bytes;
  }

  // The first screen of a pick run: mode 9, blue on light grey, the name in the top row.
  void Banner() {
    screen_->SetDisplayMode(9);
    // The first number colours the glyphs written from here on, the second is the background of
    // the whole screen.
    screen_->SetColours(1, 7);
    screen_->ClearScreen();
    screen_->PutScreenText("NUMORA quick picks");
  }

  // Expects every terminal cell to show the model: glyphs, colours (the foreground of glyphs only).
  void ExpectTerminalShowsModel() {
    std::array<std::string, 16> colours;
    // A cell holds a palette index from 0 to 15 and the palette holds the EGA colour. The palette
    // is read afresh at each check, so a changed entry alters what is expected of cells drawn
    // earlier.
    for (int index = 0; index < 16; ++index) colours[index] = Expected(options_.depth, screen_->palette()[index]);
    for (int row = 1; row <= options_.rows; ++row) {
      for (int column = 1; column <= options_.columns; ++column) {
        char32_t glyph = U' ';
        std::string foreground = "default";
        std::string background = "default";
        // Terminal cells beyond the model's last row or column keep the defaults set above: a
        // blank in the terminal's own colours.
        if (row <= screen_->rows() && column <= screen_->columns()) {
          uint8_t code = screen_->CellAt(row, column).glyph;
          // In ASCII, codes 32 to 126 stand for themselves, 0 is a blank and the rest become a
          // question mark: 65 shows A, 0xC9 shows ?.
          glyph = options_.utf8 ? Cp437ToUnicode(code) : (code >= 32 && code < 127 ? code : (code ? U'?' : U' '));
          if (screen_->mode() == DisplayMode::kMode9) {
            foreground = colours[screen_->CellAt(row, column).colour & 0x0F];
            // In mode 9 palette entry 0 is the background of all the cells, whatever colour their
            // glyphs have.
            background = colours[0];
          }
        }
        // A blank shows no foreground, so the display may leave any colour there without failing
        // the check.
        bool same = terminal_->GlyphAt(row, column) == glyph && terminal_->Background(row, column) == background &&
                    (glyph == U' ' || terminal_->Foreground(row, column) == foreground);
        if (!same) {
          ADD_FAILURE() << "row " << row << " column " << column << ": shows U+" << std::hex
                        << static_cast<uint32_t>(terminal_->GlyphAt(row, column)) << " in "
                        << terminal_->Foreground(row, column) << " on " << terminal_->Background(row, column)
                        << ", the model U+" << static_cast<uint32_t>(glyph) << " in " << foreground << " on "
                        << background;
          // Stopping at the first wrong cell keeps one fault from reporting up to 2000 cells on a
          // 25 by 80 screen.
          return;
        }
      }
    }
  }

  // A value of -1 means there is nothing to close, which TearDown relies on.
  int fds_[2] = {-1, -1};
  RenderOptions options_;
  // The sink is declared before the display built on it, so the display is destroyed first.
  std::unique_ptr<DescriptorSink> sink_;
  std::unique_ptr<TerminalDisplay> display_;
  std::unique_ptr<Screen> screen_;
  std::unique_ptr<VirtualTerminal> terminal_;
};

TEST_F(RendererTest, TextPhaseDrawsInTheTerminalsOwnColours) {
  Open(Options(ColourDepth::kTrueColour));
  screen_->PutScreenText("Do you want instructions");
  screen_->ScreenLineEnd();
  screen_->PutScreenText("? ");
  std::string bytes = Update();
  EXPECT_EQ(terminal_->RowText(1), "Do you want instructions");
  EXPECT_EQ(terminal_->RowText(2), "?");
  // The text has 24 characters, so columns 1 and 5 lie in it and column 30 is an empty cell.
  for (int column : {1, 5, 30}) {
    EXPECT_EQ(terminal_->Foreground(1, column), "default");
    EXPECT_EQ(terminal_->Background(1, column), "default");
  }
  // The bytes are searched as well, because the cells cannot show a colour that was set and then
  // reset. These are the openings of extended foreground and background colours.
  EXPECT_EQ(bytes.find("38;"), std::string::npos);
  EXPECT_EQ(bytes.find("48;"), std::string::npos);
}

TEST_F(RendererTest, Mode9IsBlueOnLightGreyAtEveryDepth) {
  struct Case { const char* name; ColourDepth depth; const char* blue; const char* light_grey; };
  // The 256-colour values are the nearest palette entries: 19 is (0,0,175) for blue, and 248 is a
  // grey of 8 + 10 * 16 = 168, closer to 170 than the cube's 175.
  const Case kCases[] = {
      {"24-bit", ColourDepth::kTrueColour, "rgb(0,0,170)", "rgb(170,170,170)"},
      {"256 colours", ColourDepth::k256, "index 19", "index 248"},
      {"16 colours", ColourDepth::kStandard16, "index 4", "index 7"},  // SGR 34 and 47
      {"NO_COLOR", ColourDepth::kNone, "default", "default"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Open(Options(c.depth));
    Banner();
    std::string bytes = Update();
    EXPECT_EQ(terminal_->RowText(1), "NUMORA quick picks");
    EXPECT_EQ(terminal_->Foreground(1, 1), c.blue);
    // The name takes 18 columns, so column 19 is the first blank after it. The last two cells
    // stand in the middle and in the bottom right corner, where nothing was written but the
    // background must still be painted.
    for (auto [row, column] : {std::pair{1, 1}, {1, 19}, {12, 40}, {25, 80}}) {
      EXPECT_EQ(terminal_->Background(row, column), c.light_grey) << row << "," << column;
    }
    // Index 4 could also come from the 256-colour form, so the bytes must show the plain codes 34
    // and 47, sent together.
    if (c.depth == ColourDepth::kStandard16) {
      EXPECT_NE(bytes.find("34;47m"), std::string::npos);
    }
    TearDown();
  }
}

TEST_F(RendererTest, GlyphsAreCodePage437InUtf8AndAsciiOtherwise) {
  // The list mixes codes that are control characters in ASCII, among them backspace, carriage
  // return and escape, with codes from the upper half. All of them have to appear as glyphs and
  // none may act.
  constexpr uint8_t kCodes[] = {1, 3, 8, 13, 27, 'A', 127, 0x80, 0xB0, 0xC9, 0xCD, 0xDB, 0xE3, 0xFF};
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "ASCII");
    Open(Options(ColourDepth::kStandard16, 25, 80, utf8));
    for (uint8_t code : kCodes) screen_->EchoGlyph(code);
    std::string bytes = Update();
    for (size_t i = 0; i < std::size(kCodes); ++i) {
      // A is the one printable ASCII code in the list, so in ASCII all the others are expected as
      // question marks. The codes stand in successive cells from column 1.
      char32_t expected = utf8 ? Cp437ToUnicode(kCodes[i]) : (kCodes[i] == 'A' ? U'A' : U'?');
      EXPECT_EQ(terminal_->GlyphAt(1, static_cast<int>(i) + 1), expected) << "code " << int{kCodes[i]};
    }
    // No content byte reaches the terminal raw: the only control bytes are the display's own.
    for (unsigned char byte : bytes) {
      // Codes 13 and 27 also occur in the content, and this test cannot tell them from the
      // display's own control bytes. The glyph comparison above covers them: sent raw, they would
      // leave their cells wrong.
      bool own_control = byte == 0x1B || byte == '\r' || byte == '\n';
      EXPECT_TRUE(byte >= 0x20 || own_control) << int{byte};
      EXPECT_NE(byte, 0x7F);
      if (!utf8) {
        EXPECT_LT(byte, 0x80);
      }
    }
    TearDown();
  }
}

TEST_F(RendererTest, UpdatesSendOnlyWhatChanged) {
  Open(Options(ColourDepth::kTrueColour));
  Banner();
  screen_->SetTextViewport(6, 20);
  for (int line = 0; line < 15; ++line) {
    screen_->PutScreenText("The numbers 3 12 19 27 40 54 came out of the drum in this order");
    screen_->ScreenLineEnd();
  }
  // Show and Writes are called directly here, since the test needs exactly one write and keeps its
  // bytes for counting.
  display_->Show(*screen_);
  std::vector<std::string> page = Writes();
  ASSERT_EQ(page.size(), 1u) << "a whole page is one write";
  terminal_->Feed(page[0]);
  ExpectTerminalShowsModel();
  size_t colour_changes = 0;
  // The searched text is the common part of 38;2; and 48;2;, so foreground and background changes
  // are both counted. Setting the two colours for each of the 15 lines would give 30, far over the
  // limit.
  for (size_t at = page[0].find("8;2;"); at != std::string::npos; at = page[0].find("8;2;", at + 1)) ++colour_changes;
  EXPECT_LE(colour_changes, 4u) << "one colour for the whole page, set once";

  EXPECT_EQ(Update(), "") << "nothing changed, nothing sent";
  // The mark makes the cursor visible, so the first update must send something, and the second
  // finds the same state and sends nothing.
  screen_->ShowCursorMark(false);
  EXPECT_NE(Update(), "");
  EXPECT_EQ(Update(), "") << "the cursor mark in the same place sends nothing";
}

TEST_F(RendererTest, TypedCharacterCostsAFewBytes) {
  for (ColourDepth depth : {ColourDepth::kTrueColour, ColourDepth::k256, ColourDepth::kStandard16}) {
    SCOPED_TRACE(static_cast<int>(depth));
    Open(Options(depth));
    Banner();
    screen_->SetTextViewport(6, 20);
    screen_->PutScreenText(" How many sets of numbers do you want? ");
    screen_->ShowCursorMark(false);
    // This sends the whole first screen, so the sizes measured below are those of single
    // keystrokes.
    Update();
    for (char typed : std::string("25")) {
      // The mark is hidden and shown again around the echo, but only the state at the next Update
      // counts, so no separate hide is paid for.
      screen_->HideCursorMark();
      screen_->EchoGlyph(static_cast<uint8_t>(typed));
      screen_->ShowCursorMark(false);
      EXPECT_LT(Update().size(), 48u);
    }
    // Backspace: the last character emptied, the cursor moved back onto it.
    screen_->BlankCellAt(6, 41);
    screen_->PlaceCursor(6, 41);
    EXPECT_LT(Update().size(), 48u);
    ExpectTerminalShowsModel();
    EXPECT_EQ(terminal_->RowText(6), " How many sets of numbers do you want? 2");
    EXPECT_EQ(terminal_->Foreground(6, 40), Expected(depth, 1));
    EXPECT_EQ(terminal_->cursor_row(), 6);
    EXPECT_EQ(terminal_->cursor_column(), 41);
    TearDown();
  }
}

TEST_F(RendererTest, CursorMarkShapeFollowsModes) {
  // Overwrite and insert swap shapes between the phases: underline and block in the text phase,
  // block and underline in mode 9.
  struct Case { const char* name; bool mode9; bool insert; int shape; };
  constexpr Case kCases[] = {
      {"text phase overwrite", false, false, VTERM_PROP_CURSORSHAPE_UNDERLINE},
      {"text phase insert", false, true, VTERM_PROP_CURSORSHAPE_BLOCK},
      {"mode 9 overwrite", true, false, VTERM_PROP_CURSORSHAPE_BLOCK},
      {"mode 9 insert", true, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Open(Options(ColourDepth::kStandard16));
    if (c.mode9) Banner();
    // The line end puts the question in row 2, with or without the banner in row 1. Its 10
    // characters leave the cursor in column 11.
    screen_->ScreenLineEnd();
    screen_->PutScreenText("Continue? ");
    Update();
    // A new VirtualTerminal starts with its cursor visible and blinking, so the values expected
    // here and below show that the display really sent the changes.
    EXPECT_FALSE(terminal_->cursor_visible) << "hidden while the program prints";
    screen_->ShowCursorMark(c.insert);
    Update();
    EXPECT_TRUE(terminal_->cursor_visible);
    EXPECT_FALSE(terminal_->cursor_blink);
    EXPECT_EQ(terminal_->cursor_shape, c.shape);
    EXPECT_EQ(terminal_->cursor_row(), 2);
    EXPECT_EQ(terminal_->cursor_column(), 11);
    screen_->HideCursorMark();
    Update();
    EXPECT_FALSE(terminal_->cursor_visible);
    TearDown();
  }
}

TEST_F(RendererTest, LinuxConsoleGetsItsOwnCursorShapes) {
  struct Case { const char* name; bool mode9; bool insert; const char* sequence; };
  constexpr Case kCases[] = {
      {"text phase overwrite: underline", false, false, "\x1b[?2c"},
      {"text phase insert: lower half", false, true, "\x1b[?4c"},
      {"mode 9 overwrite: block", true, false, "\x1b[?6c"},
      {"mode 9 insert: lower half", true, true, "\x1b[?4c"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RenderOptions options = Options(ColourDepth::kStandard16);
    // Options leaves this flag off, so it is set here before Open hands the options to the
    // display.
    options.linux_console = true;
    Open(options);
    if (c.mode9) Banner();
    screen_->ShowCursorMark(c.insert);
    // The shape is looked for in the bytes, because these console sequences are not the ones that
    // set a cursor shape in libvterm. The parameters 2, 4 and 6 select underline, lower half and
    // full block.
    std::string bytes = Update();
    EXPECT_NE(bytes.find(c.sequence), std::string::npos);
    EXPECT_EQ(bytes.find("\x1b[2 q"), std::string::npos) << "no DECSCUSR on the Linux console";
    EXPECT_EQ(bytes.find("\x1b[4 q"), std::string::npos);
    TearDown();
  }
}

TEST_F(RendererTest, ModeSwitchOnALargerTerminalLeavesTheRestInDefaultColours) {
  // Terminal and model both start at 30 by 100 in the text phase and are filled with x, so
  // whatever the switch to mode 9 fails to clear stays visible.
  Open(Options(ColourDepth::kTrueColour, 30, 100), DisplayGeometry{30, 100, true});
  for (int row = 1; row <= 30; ++row) {
    screen_->PlaceCursor(row, 1);
    for (int column = 0; column < 100; ++column) screen_->EchoGlyph('x');
  }
  Update();
  // This proves that the far corner was drawn, otherwise finding it blank later would mean
  // nothing.
  ASSERT_EQ(terminal_->GlyphAt(30, 100), U'x');
  Banner();
  Update();
  ExpectTerminalShowsModel();
  EXPECT_EQ(terminal_->Background(25, 80), "rgb(170,170,170)");
  EXPECT_EQ(terminal_->RowText(1), "NUMORA quick picks");
  EXPECT_EQ(terminal_->RowText(5), "");
  // Mode 9 uses 25 rows of 80 columns: column 81 is the first to the right of it and row 26 the
  // first below. The light grey must stop before both.
  EXPECT_EQ(terminal_->Background(1, 81), "default");
  EXPECT_EQ(terminal_->Background(26, 1), "default");
}

TEST_F(RendererTest, PaletteEntryZeroRecoloursEveryBackground) {
  Open(Options(ColourDepth::kTrueColour));
  Banner();
  Update();
  // Nothing is printed after this call, so the display must notice the changed palette itself and
  // repaint cells whose glyphs are the same as before.
  screen_->SetColours(1, 4);  // red background, text stays blue
  Update();
  ExpectTerminalShowsModel();
  EXPECT_EQ(terminal_->Background(1, 1), "rgb(170,0,0)");
  EXPECT_EQ(terminal_->Foreground(1, 1), "rgb(0,0,170)");
  EXPECT_EQ(terminal_->Background(20, 70), "rgb(170,0,0)");
}

// Unchanged cells between two changed ones may be written again on the way: they keep their own colour.
TEST_F(RendererTest, CellsPassedOverKeepTheirColours) {
  Open(Options(ColourDepth::kStandard16));
  Banner();
  screen_->PlaceCursor(3, 1);
  // The four letters get colours 1, 4, 2 and 1, so the two in the middle differ from their
  // neighbours and from each other.
  for (uint8_t colour : {1, 4, 2, 1}) {
    screen_->SetColours(colour, 7);
    screen_->EchoGlyph('a');
  }
  Update();
  // Both new letters are written in colour 1. If the display runs on from column 1 to column 4
  // without changing colour, columns 2 and 3 turn blue and the checks below fail.
  screen_->SetColours(1, 7);
  screen_->PutGlyphAt(3, 1, 'b');
  screen_->PutGlyphAt(3, 4, 'b');
  Update();
  ExpectTerminalShowsModel();
  EXPECT_EQ(terminal_->RowText(3), "baab");
  EXPECT_EQ(terminal_->Foreground(3, 2), Expected(ColourDepth::kStandard16, 4));
  EXPECT_EQ(terminal_->Foreground(3, 3), Expected(ColourDepth::kStandard16, 2));
}

TEST_F(RendererTest, ResizeRepaintsEverythingThatFits) {
  Open(Options(ColourDepth::kTrueColour));
  Banner();
  screen_->PlaceCursor(12, 1);
  // The line has 77 characters: it fits the 80 columns of the model but is cut when the terminal
  // shrinks to 60.
  screen_->PutScreenText("a line in the middle of the screen, long enough to pass column sixty of a row");
  Update();

  // A larger terminal whose new area holds leftovers.
  terminal_->Resize(30, 100);
  // One piece of junk lies in the new area and one inside the model's rows. The display has seen
  // neither, so an update that sends just the model's changes would leave them standing.
  terminal_->Feed("\x1b[28;90Hjunk\x1b[3;3Hjunk");
  display_->Resize(30, 100);
  // ExpectTerminalShowsModel walks the size kept in options_, so it must follow the resize.
  options_.rows = 30;
  options_.columns = 100;
  Update();
  ExpectTerminalShowsModel();

  // A smaller one: what fits is drawn, nothing wraps or scrolls.
  terminal_->Resize(20, 60);
  terminal_->rows_scrolled_off = 0;  // what the terminal itself pushed off while shrinking
  display_->Resize(20, 60);
  options_.rows = 20;
  options_.columns = 60;
  screen_->PlaceCursor(19, 1);
  // The text has 63 characters, three more than the terminal's 60 columns. Sent whole, they would
  // wrap into row 20, which should stay blank.
  screen_->PutScreenText("row nineteen of the model, cut at the terminal's right edge!!!!");
  Update();
  ExpectTerminalShowsModel();
  EXPECT_EQ(terminal_->rows_scrolled_off, 0);
}

TEST_F(RendererTest, TerminalOf24RowsNeverDrawsRow25) {
  Open(Options(ColourDepth::kStandard16, 24, 80), DisplayGeometry{24, 80, true});
  Banner();
  screen_->PlaceCursor(24, 1);
  screen_->PutScreenText("row 24 of the grid");
  // The model has a row 25 that the terminal lacks. A terminal holds a cursor move to row 25 at
  // row 24, so drawing this row would overwrite the text there, which the check of row 24 would
  // show.
  for (int column = 1; column <= 80; ++column) screen_->PutGlyphAt(25, column, '#');
  Update();
  ExpectTerminalShowsModel();
  EXPECT_EQ(terminal_->RowText(24), "row 24 of the grid");
  EXPECT_EQ(terminal_->rows_scrolled_off, 0);

  // The model still counts its mark as shown here; the display has to hide the cursor because it
  // has no place for it.
  screen_->PlaceCursor(25, 10);
  screen_->ShowCursorMark(false);
  Update();
  EXPECT_FALSE(terminal_->cursor_visible) << "the mark on row 25 is not on this terminal";
  ExpectTerminalShowsModel();
}

// Runs the model through a long mix of its operations, showing it after each one: the terminal must show
// the model exactly every time, whatever the display skipped or rewrote.
TEST_F(RendererTest, EveryUpdateLeavesTheTerminalEqualToTheModel) {
  struct Case { const char* name; ColourDepth depth; bool utf8; };
  constexpr Case kCases[] = {
      {"24-bit UTF-8", ColourDepth::kTrueColour, true},
      {"16 colours ASCII", ColourDepth::kStandard16, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Open(Options(c.depth, 25, 80, c.utf8));
    // The fixed seed repeats the same steps on every run, so a failing step number can be reached
    // again. Another compiler or standard library may give other steps, since the distribution and
    // the order in which arguments are evaluated are not fixed by the standard.
    std::mt19937 random(20240611);
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int step = 0; step < 400; ++step) {
      SCOPED_TRACE(step);
      // Steps 0 to 59 run in the text phase and the rest in mode 9.
      if (step == 60) Banner();
      switch (pick(0, 9)) {
        case 0: case 1: case 2: {
          int length = pick(1, 100);
          for (int i = 0; i < length; ++i) {
            // Three glyphs in four are printable ASCII; the fourth may be any code, control codes
            // included.
            screen_->EchoGlyph(static_cast<uint8_t>(pick(0, 3) ? pick(32, 126) : pick(0, 255)));
          }
          break;
        }
        case 3: screen_->ScreenLineEnd(); break;
        case 4: screen_->PlaceCursor(pick(1, 25), pick(1, 80)); break;
        case 5:
          // Clearing in one of five such steps leaves time for the screen to fill up between
          // clears.
          if (pick(0, 4) == 0) screen_->ClearScreen(2);
          break;
        case 6: {
          int top = pick(1, 24);
          // The bottom row is picked from the top row onwards, so the viewport is never upside
          // down.
          screen_->SetTextViewport(top, pick(top, 24));
          break;
        }
        case 7:
          // The background stays 7 three times in four and is otherwise one of the 64 EGA colours,
          // so full repaints and small updates are both exercised.
          if (screen_->mode() == DisplayMode::kMode9) screen_->SetColours(pick(0, 15), pick(0, 3) ? 7 : pick(0, 63));
          break;
        case 8:
          if (pick(0, 1)) {
            screen_->BlankCellAt(pick(1, 25), pick(1, 80));
          } else {
            screen_->PutGlyphAt(pick(1, 25), pick(1, 80), static_cast<uint8_t>(pick(33, 126)));
          }
          break;
        default:
          if (pick(0, 1)) {
            screen_->ShowCursorMark(pick(0, 1) == 1);
          } else {
            screen_->HideCursorMark();
          }
      }
      Update();
      ExpectTerminalShowsModel();
      // Asserting ends the test at the first wrong step, before later steps add failures that
      // merely follow from it.
      ASSERT_EQ(terminal_->cursor_visible, screen_->cursor_mark_shown());
      if (screen_->cursor_mark_shown()) {
        ASSERT_EQ(terminal_->cursor_row(), screen_->cursor().row);
        // The model's column may stand past the last one, where a terminal's cursor cannot go, so
        // it is compared as 80.
        ASSERT_EQ(terminal_->cursor_column(), std::min(screen_->cursor().column, 80));
      }
    }
    TearDown();
  }
}

TEST_F(RendererTest, BellIsSentAtOnce) {
  Open(Options(ColourDepth::kStandard16));
  // No Show is needed: the bell goes out by itself, as a single byte.
  display_->Bell();
  std::vector<std::string> writes = Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], "\a");
  terminal_->Feed(writes[0]);
  EXPECT_EQ(terminal_->bells, 1);
}

// After an accepted answer the cursor goes at once, in a write of its own; the next update shows the mark
// again where the model has it.
TEST_F(RendererTest, HiddenCursorIsSentAtOnceAndOnce) {
  Open(Options(ColourDepth::kStandard16));
  screen_->PutScreenText("Continue? ");
  screen_->ShowCursorMark(false);
  Update();
  ASSERT_TRUE(terminal_->cursor_visible);
  // The model and the display are told separately. Were the mark still on in the model, the next
  // Update would bring the cursor back.
  screen_->HideCursorMark();
  display_->HideCursor();
  std::vector<std::string> writes = Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], "\x1b[?25l");
  terminal_->Feed(writes[0]);
  EXPECT_FALSE(terminal_->cursor_visible);
  display_->HideCursor();
  EXPECT_TRUE(Writes().empty()) << "already hidden";
  // The display must remember that it has already hidden the cursor, or this update would send the
  // sequence a second time.
  EXPECT_EQ(Update(), "") << "nothing changed";
  screen_->ShowCursorMark(false);
  Update();
  EXPECT_TRUE(terminal_->cursor_visible);
}

TEST_F(RendererTest, GoneTerminalIsMarkedLostAndNothingMoreIsWritten) {
  // Writing to a socket whose other end is closed raises SIGPIPE, which by default ends the
  // process; ignored, it lets the write fail with an error instead.
  std::signal(SIGPIPE, SIG_IGN);
  Open(Options(ColourDepth::kStandard16));
  close(fds_[1]);
  // The descriptor is closed already, and -1 keeps TearDown from closing that number again.
  fds_[1] = -1;
  Banner();
  EXPECT_NO_THROW(display_->Show(*screen_));
  EXPECT_TRUE(display_->lost());
  // Once the terminal is lost, further calls must still return quietly, since callers may go on
  // using the display.
  EXPECT_NO_THROW(display_->Bell());
  EXPECT_NO_THROW(display_->Show(*screen_));
}

}  // namespace
