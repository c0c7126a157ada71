// The terminal display: shows the screen model on a VT terminal, sending only the cells, colours and
// cursor that changed since the terminal last showed it, in one write per update.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_io.h"
#include "platform/shared/vt/colours.h"

// What the terminal can show.
struct RenderOptions {
  ColourDepth depth = ColourDepth::kStandard16;
  bool utf8 = true;            // the locale's codeset is UTF-8: glyphs go out as UTF-8, else ASCII or '?'
  bool linux_console = false;  // TERM=linux: cursor shapes by CSI ? n c, no alternate screen
  int rows = 25;               // the terminal's size
  int columns = 80;
  // Inside GNU screen, whose default settings have no alternate screen: the end clears the screen before it
  // leaves the alternate screen, so that the program's screen does not stay for the shell.
  bool gnu_screen = false;
};

// What a terminal tells of itself: the values of TERM, COLORTERM and NO_COLOR (nullptr when not set) and
// whether its character set is UTF-8.
struct TerminalTraits {
  const char* term = nullptr;
  const char* colorterm = nullptr;
  const char* no_color = nullptr;
  bool utf8 = true;
  bool gnu_screen = false;  // the terminal is a window of GNU screen (STY names its session)
};

// The options for a terminal of the given size and traits.
RenderOptions RenderOptionsFor(int rows, int columns, const TerminalTraits& traits);

// Whether a codeset name such as "UTF-8" or "utf8" is UTF-8 (compared as the C library compares them:
// letters in any case and digits, nothing else).
bool CodesetIsUtf8(std::string_view codeset);
// Whether a locale name such as "en_US.UTF-8" or "de_DE.utf8@euro" names UTF-8 by its codeset.
bool LocaleNameIsUtf8(std::string_view name);

// The bytes that take the terminal into the program's display: alternate screen, cursor hidden.
std::string_view DisplayStartSequence(const RenderOptions& options);
// The bytes that give the terminal back as found: default colours, cursor shape and visibility, main
// screen (on the Linux console, which has none, a cleared screen with the cursor at the top left; inside GNU
// screen the screen cleared first, as the alternate screen may be none).
// A constant: safe to write from a signal handler.
std::string_view DisplayRestoreSequence(const RenderOptions& options);

class TerminalDisplay : public Display {
 public:
  // A display whose bytes go to sink, which must outlive it.
  TerminalDisplay(ByteSink& sink, RenderOptions options);

  // Sends what changed since the last update, in one write; nothing when nothing changed.
  void Show(const ScreenImage& screen) override;
  // Sends the byte 7 at once (so it comes before the next update).
  void Bell() override;
  // Sends the cursor's hiding at once, unless the terminal is known to show no cursor.
  void HideCursor() override;
  // Takes the terminal's new size; the next Show repaints everything that fits.
  void Resize(int rows, int columns) override;
  // Makes the next Show repaint everything.
  void Invalidate();
  // The program is about to leave its screen: on the alternate screen no update is sent any more (the
  // user would never see it); on the Linux console, which has none, the last screen still goes out.
  void BeginLeaving() override { leaving_ = !options_.linux_console; }
  // True once a write failed for good (the terminal has gone): nothing is written any more.
  bool lost() const { return lost_; }

 private:
  // A colour of a drawn cell: an EGA colour 0..63, the terminal's own default, or (wanted foreground of a
  // blank) any colour at all.
  static constexpr uint8_t kDefaultColour = 0xFF;
  static constexpr uint8_t kAnyColour = 0xFE;
  enum class Visibility : uint8_t { kUnknown, kHidden, kShown };

  // One terminal cell as drawn: the glyph shown and its colours.
  struct Drawn {
    char32_t glyph = U' ';
    uint8_t foreground = kDefaultColour;
    uint8_t background = kDefaultColour;
  };

  Drawn Wanted(const ScreenImage& screen, int row, int column) const;
  char32_t GlyphShown(uint8_t code) const;
  void DrawRow(const ScreenImage& screen, int row);
  void ClearRowFrom(int row, int column);
  void PutCell(int row, int column, const Drawn& drawn);
  void MoveTo(int row, int column);
  bool SkipByRewriting(int row, int column);
  void SetPen(uint8_t foreground, uint8_t background);
  void AppendColour(bool foreground, uint8_t colour, bool& first);
  void AppendGlyph(char32_t glyph);
  void ShowCursor(const ScreenImage& screen);
  void BeginRepaint();
  void Send(std::string_view bytes);
  Drawn& ShownAt(int row, int column) { return shown_[row * options_.columns + column]; }

  ByteSink& sink_;
  RenderOptions options_;
  bool lost_ = false;
  bool leaving_ = false;            // the alternate screen is about to go: updates are not sent
  bool repaint_ = true;             // the terminal's content is unknown: clear it and draw everything
  std::vector<Drawn> shown_;        // what each terminal cell shows, rows x columns
  std::vector<Drawn> row_wanted_;   // the wanted cells of the row being drawn
  int pen_row_ = -1;                // where the terminal's cursor stands (0-based), -1 when unknown
  int pen_column_ = -1;
  uint8_t pen_foreground_ = kDefaultColour;
  uint8_t pen_background_ = kDefaultColour;
  int mark_row_ = -1;               // the cursor mark's cell in this update, -1 when not shown
  int mark_column_ = -1;
  int cursor_shape_ = -1;           // the shape last sent (index into the shape table), -1 when none was
  Visibility cursor_visibility_ = Visibility::kUnknown;
  std::string out_;                 // the bytes of the update being built
};
