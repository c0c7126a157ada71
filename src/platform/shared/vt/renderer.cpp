// The terminal display: draws the screen model on the terminal, keeping a copy of what every terminal cell
// shows so that each update sends only the cells, colours and cursor that changed, in one write.
//
// The bytes it sends (besides the glyphs it mapped through code page 437):
//   CSI ? 1049 h      enter the alternate screen (start; not on the Linux console, which has none)
//   CSI ? 1049 l      leave the alternate screen (end)
//   CSI ? 25 l        hide the cursor (while the program prints)
//   CSI ? 25 h        show the cursor (while the editor waits; at the end)
//   CSI 0 m           default colours (before clearing the screen; at the end)
//   CSI 39 m, 49 m    the terminal's default foreground, background
//   CSI 30..37 m, 90..97 m      one of the 16 standard foreground colours
//   CSI 40..47 m, 100..107 m    one of the 16 standard background colours
//   CSI 38;5;N m, 48;5;N m      foreground, background from the 256-colour table
//   CSI 38;2;R;G;B m, 48;2;R;G;B m   foreground, background in 24-bit colour
//   (the colour parameters above are joined by ';' into one SGR when both change)
//   CSI H, CSI R H, CSI R;C H   cursor to row R (1 when left out), column C (1 when left out)
//   CSI N C, CSI N D  cursor N columns right, left
//   CR, CR LF         cursor to column 1 of this row, of the next row
//   CSI 2 J           clear the screen in the default colours (full repaint; end on the Linux console and
//                     inside GNU screen)
//   CSI K             clear from the cursor to the end of the row in the default colours
//   CSI 2 SP q, CSI 4 SP q, CSI 0 SP q    cursor shape steady block, steady underline, the user's own
//   CSI ? 2 c, CSI ? 4 c, CSI ? 6 c, CSI ? 0 c   Linux console cursor underline, lower half, block, default
//   BEL (7)           the bell
#include "platform/shared/vt/renderer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/shared/vt/cp437.h"

namespace {

// The cursor mark's shapes, by display mode and editing mode: DECSCUSR and the Linux console's own.
struct CursorShape {
  std::string_view decscusr;
  std::string_view linux_console;
};
constexpr CursorShape kCursorShapes[] = {
    {"\x1b[4 q", "\x1b[?2c"},  // text phase, overwrite: underline
    {"\x1b[2 q", "\x1b[?4c"},  // text phase, insert: block (Linux console: lower half)
    {"\x1b[2 q", "\x1b[?6c"},  // mode 9, overwrite: block
    {"\x1b[4 q", "\x1b[?4c"},  // mode 9, insert: underline (Linux console: lower half)
};

// Start and end of the program's display.
constexpr std::string_view kStart = "\x1b[?1049h\x1b[?25l";
constexpr std::string_view kStartLinux = "\x1b[?25l";
constexpr std::string_view kRestore = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1049l";
constexpr std::string_view kRestoreLinux = "\x1b[0m\x1b[?0c\x1b[H\x1b[2J\x1b[?25h";
constexpr std::string_view kRestoreGnuScreen = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[H\x1b[2J\x1b[?1049l";

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kClearScreen = "\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view kClearToRowEnd = "\x1b[K";

// The longest gap of unchanged cells that is rewritten rather than jumped over.
constexpr int kLongestRewrite = 3;

// True when the value is set and is one of the wanted values, ignoring the case of ASCII letters.
bool ValueIs(const char* value, std::initializer_list<std::string_view> wanted_values) {
  if (value == nullptr) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  const std::string_view given(value);
  for (std::string_view wanted : wanted_values) {
    if (std::equal(given.begin(), given.end(), wanted.begin(), wanted.end(),
                   [&](char a, char b) { return lower(a) == lower(b); })) {
      return true;
    }
  }
  return false;
}

// Appends a number in decimal.
void AppendNumber(std::string& out, int number) { out += std::to_string(number); }

}  // namespace

// The terminal's colour depth, encoding and kind from what it tells of itself.
RenderOptions RenderOptionsFor(int rows, int columns, const TerminalTraits& traits) {
  RenderOptions options;
  options.rows = rows;
  options.columns = columns;
  const char* no_colour = traits.no_color;
  const char* term = traits.term;
  if (no_colour != nullptr && no_colour[0] != '\0') {
    options.depth = ColourDepth::kNone;
  } else if (ValueIs(traits.colorterm, {"truecolor", "24bit"})) {
    options.depth = ColourDepth::kTrueColour;
  } else if (term != nullptr && std::strstr(term, "256color") != nullptr) {
    options.depth = ColourDepth::k256;
  } else {
    options.depth = ColourDepth::kStandard16;
  }
  options.utf8 = traits.utf8;
  options.linux_console = term != nullptr && std::strcmp(term, "linux") == 0;
  options.gnu_screen = traits.gnu_screen;
  return options;
}

bool CodesetIsUtf8(std::string_view codeset) {
  std::string letters_and_digits;
  for (char c : codeset) {
    if (std::isalnum(static_cast<unsigned char>(c))) letters_and_digits += static_cast<char>(std::tolower(c));
  }
  return letters_and_digits == "utf8";
}

// A locale name language[_territory][.codeset][@modifier] names UTF-8 when its codeset is UTF-8.
bool LocaleNameIsUtf8(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view codeset = name.substr(dot + 1);
  return CodesetIsUtf8(codeset.substr(0, codeset.find('@')));
}

// The bytes that open the program's display on this kind of terminal.
std::string_view DisplayStartSequence(const RenderOptions& options) {
  return options.linux_console ? kStartLinux : kStart;
}

// The bytes that give this kind of terminal back as found.
std::string_view DisplayRestoreSequence(const RenderOptions& options) {
  if (options.linux_console) return kRestoreLinux;
  return options.gnu_screen ? kRestoreGnuScreen : kRestore;
}

// A display whose bytes go to the sink, which it writes but does not own.
TerminalDisplay::TerminalDisplay(ByteSink& sink, RenderOptions options) : sink_(sink), options_(options) {
  Resize(options.rows, options.columns);
}

// Takes a new terminal size: the copy of the terminal starts anew and the next update repaints.
void TerminalDisplay::Resize(int rows, int columns) {
  options_.rows = std::max(rows, 0);
  options_.columns = std::max(columns, 0);
  shown_.assign(static_cast<size_t>(options_.rows) * options_.columns, Drawn{});
  row_wanted_.assign(options_.columns, Drawn{});
  Invalidate();
}

// Forgets what the terminal shows (cells, pen and cursor), so that the next update repaints everything.
void TerminalDisplay::Invalidate() {
  repaint_ = true;
  pen_row_ = -1;
  pen_column_ = -1;
  cursor_visibility_ = Visibility::kUnknown;
  cursor_shape_ = -1;
}

// Sends the bell at once.
void TerminalDisplay::Bell() { Send("\a"); }

// Hides the cursor at once; the next update shows the mark again where the model has it.
void TerminalDisplay::HideCursor() {
  if (lost_ || leaving_ || cursor_visibility_ == Visibility::kHidden) return;
  Send(kHideCursor);
  cursor_visibility_ = Visibility::kHidden;
}

// Sends, in one write, the cells that differ from what the terminal shows, then the cursor mark.
void TerminalDisplay::Show(const ScreenImage& screen) {
  if (lost_ || leaving_) return;
  out_.clear();
  mark_row_ = -1;
  mark_column_ = -1;
  if (screen.cursor_mark_shown()) {
    int row = screen.cursor().row - 1;
    int column = std::min(screen.cursor().column, screen.columns()) - 1;
    if (row >= 0 && row < options_.rows && column >= 0 && column < options_.columns) {
      mark_row_ = row;
      mark_column_ = column;
    }
  }
  if (mark_row_ < 0 && cursor_visibility_ != Visibility::kHidden) {
    out_ += kHideCursor;
    cursor_visibility_ = Visibility::kHidden;
  }
  if (repaint_) BeginRepaint();
  for (int row = 0; row < options_.rows; ++row) DrawRow(screen, row);
  if (mark_row_ >= 0) ShowCursor(screen);
  if (!out_.empty()) Send(out_);
}

// Clears the terminal to its default colours and notes that every cell shows a default blank.
void TerminalDisplay::BeginRepaint() {
  out_ += kClearScreen;
  std::fill(shown_.begin(), shown_.end(), Drawn{});
  pen_row_ = 0;
  pen_column_ = 0;
  pen_foreground_ = kDefaultColour;
  pen_background_ = kDefaultColour;
  repaint_ = false;
}

// The glyph shown for a character code: its code page 437 glyph, or without UTF-8 printable ASCII or '?'.
char32_t TerminalDisplay::GlyphShown(uint8_t code) const {
  if (options_.utf8) return Cp437ToUnicode(code);
  if (code == 0) return U' ';
  return code >= 0x20 && code < 0x7F ? code : U'?';
}

// What a terminal cell should show: the model's cell in its colours, or a default blank outside the model.
TerminalDisplay::Drawn TerminalDisplay::Wanted(const ScreenImage& screen, int row, int column) const {
  Drawn drawn{U' ', kAnyColour, kDefaultColour};
  if (row >= screen.rows() || column >= screen.columns()) return drawn;
  const Cell& cell = screen.CellAt(row + 1, column + 1);
  drawn.glyph = GlyphShown(cell.glyph);
  if (options_.depth == ColourDepth::kNone) {
    drawn.foreground = kDefaultColour;
  } else if (screen.mode() == DisplayMode::kMode9) {
    drawn.foreground = screen.palette()[cell.colour & 0x0F];
    drawn.background = screen.palette()[0];
    // A blank under the cursor mark takes the text colour, which terminals drawing the cursor in
    // reverse colours show, as the mode 9 mark is drawn in the current foreground colour.
    if (row == mark_row_ && column == mark_column_ && drawn.glyph == U' ') {
      return Drawn{U' ', screen.palette()[screen.text_colour() & 0x0F], drawn.background};
    }
  } else if (cell.colour != 7) {
    drawn.foreground = kDefaultPalette[cell.colour & 0x0F];
    drawn.background = kDefaultPalette[(cell.colour >> 4) & 0x07];
  } else {
    drawn.foreground = kDefaultColour;
  }
  if (drawn.glyph == U' ') drawn.foreground = kAnyColour;
  return drawn;
}

// Brings one terminal row up to date: changed cells are written, a changed tail of default blanks cleared.
void TerminalDisplay::DrawRow(const ScreenImage& screen, int row) {
  int last_shown = -1;  // the last column that shows more than a default blank
  for (int column = 0; column < options_.columns; ++column) {
    row_wanted_[column] = Wanted(screen, row, column);
    const Drawn& wanted = row_wanted_[column];
    if (wanted.glyph != U' ' || wanted.background != kDefaultColour || wanted.foreground != kAnyColour) {
      last_shown = column;
    }
  }
  for (int column = 0; column <= last_shown; ++column) {
    const Drawn& wanted = row_wanted_[column];
    const Drawn& shown = ShownAt(row, column);
    bool same = shown.glyph == wanted.glyph && shown.background == wanted.background &&
                (wanted.foreground == kAnyColour || shown.foreground == wanted.foreground);
    if (!same) PutCell(row, column, wanted);
  }
  for (int column = last_shown + 1; column < options_.columns; ++column) {
    const Drawn& shown = ShownAt(row, column);
    if (shown.glyph != U' ' || shown.background != kDefaultColour) {
      ClearRowFrom(row, column);
      break;
    }
  }
}

// Writes one cell at its place in its colours.
void TerminalDisplay::PutCell(int row, int column, const Drawn& drawn) {
  MoveTo(row, column);
  SetPen(drawn.foreground == kAnyColour ? pen_foreground_ : drawn.foreground, drawn.background);
  AppendGlyph(drawn.glyph);
  ShownAt(row, column) = Drawn{drawn.glyph, pen_foreground_, pen_background_};
  ++pen_column_;
  if (pen_column_ >= options_.columns) {
    // The terminal now holds a pending wrap; only an absolute move is sure to land.
    pen_row_ = -1;
    pen_column_ = -1;
  }
}

// Empties a row from a column to its end in the default colours.
void TerminalDisplay::ClearRowFrom(int row, int column) {
  MoveTo(row, column);
  SetPen(pen_foreground_, kDefaultColour);
  out_ += kClearToRowEnd;
  for (int c = column; c < options_.columns; ++c) ShownAt(row, c) = Drawn{U' ', pen_foreground_, kDefaultColour};
}

// Moves the terminal's cursor to a cell by the shortest sequence.
void TerminalDisplay::MoveTo(int row, int column) {
  if (row == pen_row_ && column == pen_column_) return;
  std::string absolute = "\x1b[";
  if (row > 0 || column > 0) AppendNumber(absolute, row + 1);
  if (column > 0) {
    absolute += ';';
    AppendNumber(absolute, column + 1);
  }
  absolute += 'H';
  std::string relative;
  if (row == pen_row_) {
    if (column > pen_column_ && SkipByRewriting(row, column)) return;
    if (column == 0) {
      relative += '\r';
    } else {
      relative += "\x1b[";
      AppendNumber(relative, std::abs(column - pen_column_));
      relative += column > pen_column_ ? 'C' : 'D';
    }
  } else if (pen_row_ >= 0 && row == pen_row_ + 1 && column == 0) {
    relative += "\r\n";
  }
  out_ += !relative.empty() && relative.size() < absolute.size() ? relative : absolute;
  pen_row_ = row;
  pen_column_ = column;
}

// Moves right over a short gap by writing its cells again as they are; false when that is not possible.
bool TerminalDisplay::SkipByRewriting(int row, int column) {
  if (column - pen_column_ > kLongestRewrite) return false;
  for (int c = pen_column_; c < column; ++c) {
    const Drawn& shown = ShownAt(row, c);
    if (shown.glyph >= 0x80 || shown.background != pen_background_) return false;
    if (shown.glyph != U' ' && shown.foreground != pen_foreground_) return false;
  }
  for (int c = pen_column_; c < column; ++c) {
    Drawn& shown = ShownAt(row, c);
    out_ += static_cast<char>(shown.glyph);
    shown.foreground = pen_foreground_;
  }
  pen_column_ = column;
  return true;
}

// Sets the colours of the glyphs written next, sending only the colours that change.
void TerminalDisplay::SetPen(uint8_t foreground, uint8_t background) {
  if (options_.depth == ColourDepth::kNone) return;
  bool change_foreground = foreground != pen_foreground_;
  bool change_background = background != pen_background_;
  if (!change_foreground && !change_background) return;
  out_ += "\x1b[";
  bool first = true;
  if (change_foreground) AppendColour(true, foreground, first);
  if (change_background) AppendColour(false, background, first);
  out_ += 'm';
  pen_foreground_ = foreground;
  pen_background_ = background;
}

// Appends the SGR parameters of one colour at the terminal's colour depth.
void TerminalDisplay::AppendColour(bool foreground, uint8_t colour, bool& first) {
  if (!first) out_ += ';';
  first = false;
  if (colour == kDefaultColour) {
    out_ += foreground ? "39" : "49";
    return;
  }
  Rgb rgb = EgaToRgb(colour);
  switch (options_.depth) {
    case ColourDepth::kTrueColour:
      out_ += foreground ? "38;2;" : "48;2;";
      AppendNumber(out_, rgb.red);
      out_ += ';';
      AppendNumber(out_, rgb.green);
      out_ += ';';
      AppendNumber(out_, rgb.blue);
      break;
    case ColourDepth::k256:
      out_ += foreground ? "38;5;" : "48;5;";
      AppendNumber(out_, Nearest256(rgb));
      break;
    default: {
      int standard = Nearest16(rgb);
      int base = foreground ? (standard < 8 ? 30 : 82) : (standard < 8 ? 40 : 92);
      AppendNumber(out_, base + standard);
      break;
    }
  }
}

// Appends a glyph in the terminal's encoding.
void TerminalDisplay::AppendGlyph(char32_t glyph) {
  if (options_.utf8) {
    AppendUtf8(out_, glyph);
  } else {
    out_ += static_cast<char>(glyph);
  }
}

// Puts the terminal's cursor on the mark's cell in the shape of the display and editing mode.
void TerminalDisplay::ShowCursor(const ScreenImage& screen) {
  MoveTo(mark_row_, mark_column_);
  int shape = (screen.mode() == DisplayMode::kMode9 ? 2 : 0) + (screen.cursor_mark_insert() ? 1 : 0);
  if (shape != cursor_shape_) {
    const CursorShape& sequences = kCursorShapes[shape];
    out_ += options_.linux_console ? sequences.linux_console : sequences.decscusr;
    cursor_shape_ = shape;
  }
  if (cursor_visibility_ != Visibility::kShown) {
    out_ += kShowCursor;
    cursor_visibility_ = Visibility::kShown;
  }
}

// Writes all bytes, waiting while the terminal cannot take more; a terminal that has gone is marked lost.
void TerminalDisplay::Send(std::string_view bytes) {
  if (!lost_ && !sink_.Send(bytes)) lost_ = true;
}
