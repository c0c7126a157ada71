// Fuzz target of print statements on the screen model: a byte stream chooses the screen's size and
// whether standard output is the console, then a run of operations (text and number items with any
// control codes, moves to a column, formatted statements, bands valid and invalid, clears, the
// editor's echo and cursor placement, modes and colours, the report's console writes). Checked after
// each: the cursor and the band stay valid, only the errors an operation may raise come, print output
// never leaves the band it started in, and redirected screen output is exactly the bytes the print
// rules give.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_io.h"
#include "console/print_statements.h"
#include "console/redirected_output.h"
#include "console/screen.h"
#include "console/screen_output.h"
#include "errors/run_time_error.h"
#include "fuzz_support.h"
#include "print_model.h"

namespace {

// Standard output into a string.
class FakeOutput : public StandardOutput {
 public:
  void Write(std::string_view bytes) override { written += bytes; }
  void Flush() override {}
  std::string written;
};

// A display that shows nothing: the screen model is checked directly.
class FakeDisplay : public Display {
 public:
  void Show(const ScreenImage&) override {}
  void Bell() override {}
};

// A Channel or the printer as print statements see it: a width, and a column that a 13 resets and a
// code of 32 or more moves on.
class FakeTarget : public PrintTarget {
 public:
  explicit FakeTarget(int width) : width_(width) {}
  void PutChar(uint8_t code) override {
    if (code == 13) column_ = 0;
    if (code >= 32) ++column_;
  }
  void PutLineEnd() override {
    PutChar(13);
    PutChar(10);
  }
  int Column() override { return column_; }
  int Width() override { return width_; }

 private:
  int width_;
  int column_ = 0;
};

// Channel 1 a file (no width limit), channel 2 the printer, channel 3 open for reading, others closed.
class FakeChannels : public ChannelTargets {
 public:
  PrintTarget& SelectForPrint(int16_t channel) override {
    if (channel == 1) return file;
    if (channel == 2) return printer;
    if (channel == 3) RaiseError(kBadFileMode);
    RaiseError(kBadFileNameOrNumber);
  }
  PrintTarget& PrinterTarget() override { return printer; }
  FakeTarget file{kUnlimited};
  FakeTarget printer{kScreenWidth};
};

// The screen, its fakes, the print statements, and what the model knows of the statement in progress.
struct Session {
  Session(DisplayGeometry geometry, bool console)
      : screen(geometry), output(MakeOutput(console)), statements(*output, channels), console(console) {}

  // Screen output as main chooses it for the console flag.
  std::unique_ptr<ScreenOutput> MakeOutput(bool on_console) {
    if (on_console) return std::make_unique<ConsoleScreenOutput>(screen, display, out);
    return std::make_unique<RedirectedScreenOutput>(screen, display, out);
  }

  FakeOutput out;
  FakeDisplay display;
  Screen screen;
  std::unique_ptr<ScreenOutput> output;
  FakeChannels channels;
  PrintStatements statements;
  bool console;
  PrintTarget* target = nullptr;      // the statement's target; nullptr for the screen
  std::optional<FormatModel> format;  // the format of a formatted statement in progress
  int redirected_column = 0;          // the column the model expects on redirected standard output
  bool column_known = true;
};

// The statement is over: back to the screen, no format.
void EndStatement(Session& session) {
  session.target = nullptr;
  session.format.reset();
}

// The column of the statement's target before an item.
int TargetColumn(Session& session) {
  return session.target != nullptr ? session.target->Column() : session.output->Column();
}
int TargetWidth(Session& session) { return session.target != nullptr ? session.target->Width() : kScreenWidth; }

// What print output and the screen statements may change on the screen.
struct ScreenState {
  std::vector<Cell> cells;
  ScreenCursor cursor;
  TextViewport viewport;
  DisplayMode mode;
  uint8_t text_colour;
  std::array<uint8_t, 16> palette;
  bool operator==(const ScreenState& other) const {
    return cells == other.cells && cursor == other.cursor && viewport.top == other.viewport.top &&
           viewport.bottom == other.viewport.bottom && mode == other.mode && text_colour == other.text_colour &&
           palette == other.palette;
  }
};

// What the screen holds now.
ScreenState Snapshot(const Screen& screen) {
  ScreenState state{{}, screen.cursor(), screen.viewport(), screen.mode(), screen.text_colour(), screen.palette()};
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= screen.columns(); ++column) state.cells.push_back(screen.CellAt(row, column));
  }
  return state;
}

bool InBand(int row, TextViewport band) { return row >= band.top && row <= band.bottom; }

// Whether the rows outside the band are as they were.
bool RowsOutsideKept(const ScreenState& before, const Screen& screen) {
  for (int row = 1; row <= screen.rows(); ++row) {
    if (InBand(row, before.viewport)) continue;
    for (int column = 1; column <= screen.columns(); ++column) {
      if (!(screen.CellAt(row, column) == before.cells[(row - 1) * screen.columns() + (column - 1)])) return false;
    }
  }
  return true;
}

// Runs an operation; the error number it raised, or 0.
int ErrorRaisedBy(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const RunTimeError& error) {
    return ErrorNumberOf(error);
  }
  return 0;
}

// The checks that hold after every operation: the grid, the cursor, the band and the column.
void CheckScreen(Session& session) {
  const Screen& screen = session.screen;
  Require(screen.rows() >= 1 && screen.columns() >= 1, "the screen has rows and columns");
  if (screen.mode() == DisplayMode::kMode9) {
    Require(screen.rows() == 25 && screen.columns() == 80, "mode 9 is 80 by 25");
    Require(screen.text_colour() <= 15, "the text colour of mode 9 is an index 0..15");
  }
  ScreenCursor cursor = screen.cursor();
  Require(cursor.row >= 1 && cursor.row <= screen.rows(), "the cursor row lies on the screen");
  Require(cursor.column >= 1 && cursor.column <= screen.columns() + 1, "the cursor column is 1..columns+1");
  TextViewport band = screen.viewport();
  Require(band.top >= 1 && band.top <= band.bottom && band.bottom <= screen.rows(), "the band is valid");
  Require(screen.CellAt(screen.rows(), screen.columns()).glyph <= 255, "the last cell is there");
  if (session.console) {
    Require(session.output->Column() == cursor.column - 1, "the screen column is the cursor's");
    Require(session.out.written.empty(), "nothing goes to standard output when it is the console");
  } else {
    Require(session.output->Column() == session.redirected_column, "the redirected column counts the bytes of the line");
  }
}

// Runs a print operation and checks it: exactly the expected error; on the console, output that began
// inside the band stays inside it; redirected, exactly the expected bytes and the display untouched.
void RunPrint(Session& session, const std::function<void()>& operation, const Expected& expected, bool ends,
              bool on_screen) {
  Screen& screen = session.screen;
  ScreenState before = Snapshot(screen);
  session.output->Refresh();
  size_t written = session.out.written.size();
  int raised = ErrorRaisedBy(operation);
  if (raised != expected.error) std::fprintf(stderr, "raised %d, expected %d\n", raised, expected.error);
  Require(raised == expected.error, "a print operation raises exactly the error its rules give");
  if (raised != 0 || ends) {
    session.statements.Abandon();
    EndStatement(session);
  }
  session.output->Refresh();
  if (session.console) {
    if (on_screen && InBand(before.cursor.row, before.viewport)) {
      Require(InBand(screen.cursor().row, before.viewport), "print output keeps the cursor in its band");
      Require(RowsOutsideKept(before, screen), "print output leaves the rows outside the band alone");
    }
    if (!on_screen) Require(Snapshot(screen) == before, "output to a Channel leaves the screen alone");
    return;
  }
  Require(Snapshot(screen) == before, "redirected print output leaves the display alone");
  std::string output = session.out.written.substr(written);
  if (!on_screen || !expected.codes_known) {
    if (!on_screen) Require(output.empty(), "output to a Channel puts nothing on standard output");
    session.redirected_column = session.output->Column();
    return;
  }
  std::string bytes = Redirected(expected.codes, session.redirected_column);
  Require(output == bytes, "redirected screen output is exactly the bytes of the print rules");
}

// A text item with any codes, long ones included.
void TextItemOperation(Session& session, FuzzInput& input) {
  uint8_t length = input.Byte();
  std::string text = input.Bytes((length & 0x80) != 0 ? (length & 0x7F) * 3u : length);
  Separator separator = input.Bit() ? Separator::kEnd : Separator::kJoin;
  Expected expected;
  if (session.format) {
    expected.error = session.format->TakeField(expected.codes) ? kTypeMismatch : kIllegalFunctionCall;
  } else {
    expected.codes = UnformattedCodes(text, TargetWidth(session), TargetColumn(session), separator);
  }
  PrintTarget* target = session.target;
  bool printable = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) >= 32; });
  bool formatted = session.format.has_value();
  RunPrint(session, [&] { session.statements.TextItem(text, separator); }, expected,
           separator == Separator::kEnd, target == nullptr);
  if (target != nullptr && target->Width() != kUnlimited && !formatted && printable && !text.empty() &&
      text.size() <= static_cast<size_t>(target->Width())) {
    Require(target->Column() <= target->Width(), "an item that fits a line never runs past its width");
  }
}

// An integer item of 16 or 32 bits, unformatted or in the pending field.
void IntegerItemOperation(Session& session, FuzzInput& input, bool wide) {
  int32_t value = wide ? static_cast<int32_t>(input.Word()) : input.Int16();
  Separator separator = input.Bit() ? Separator::kEnd : Separator::kJoin;
  Expected expected;
  if (session.format) {
    int64_t wide_value = value;
    expected = FormattedNumber(*session.format, value < 0, std::to_string(wide_value < 0 ? -wide_value : wide_value),
                               separator);
  } else {
    expected.codes = UnformattedCodes(IntegerCharacters(value), TargetWidth(session), TargetColumn(session), separator);
  }
  auto print = [&] {
    if (wide) {
      session.statements.IntegerItem(value, separator);
    } else {
      session.statements.IntegerItem(static_cast<int16_t>(value), separator);
    }
  };
  RunPrint(session, print, expected, separator == Separator::kEnd, session.target == nullptr);
}

// A real item: refused outside a formatted statement, else its rounded digits in the pending field.
void RealItemOperation(Session& session, FuzzInput& input) {
  float value = input.Real();
  Separator separator = input.Bit() ? Separator::kEnd : Separator::kJoin;
  Expected expected;
  if (!session.format) {
    expected.error = kIllegalFunctionCall;
  } else {
    expected = FormattedNumber(*session.format, value < 0, RoundedDigits(value), separator);
    expected.codes_known = std::isfinite(value);
  }
  RunPrint(session, [&] { session.statements.RealItem(value, separator); }, expected,
           separator == Separator::kEnd, session.target == nullptr);
}

// A move to a column: a line end when the target is already past it, then blanks up to it.
void MoveToColumnOperation(Session& session, FuzzInput& input) {
  int16_t column = input.Bit() ? input.Int16() : static_cast<int16_t>(input.Byte() % 100);
  int width = TargetWidth(session);
  int wanted = (column < 1 ? 0 : column - 1) % width;
  int current = TargetColumn(session);
  Expected expected;
  if (wanted < current) {
    expected.codes.push_back(kLineEnd);
    current = 0;
  }
  expected.codes.append(static_cast<size_t>(wanted - current), ' ');
  RunPrint(session, [&] { session.statements.MoveToColumn(column); }, expected, false, session.target == nullptr);
  if (session.target != nullptr || session.screen.columns() >= kScreenWidth || !session.console) {
    Require(TargetColumn(session) == wanted, "a move to a column ends at that column");
  }
}

// Begins a formatted statement: mostly fields and blanks, some other codes, fields too long included.
void FormatOperation(Session& session, FuzzInput& input) {
  Text format;
  size_t length = input.Byte() % 40;
  for (size_t i = 0; i < length; ++i) {
    uint8_t choice = input.Byte();
    format.push_back(choice % 4 < 2 ? '#' : choice % 4 == 2 ? ' ' : static_cast<char>(input.Byte()));
  }
  if (length == 0 && input.Bit()) format = " #### ";
  RunPrint(session, [&] { session.statements.PrintWithFormat(format); }, Expected{}, false, true);
  session.format = FormatModel{format};
}

// Begins a statement on a Channel: 1 and 2 are open for writing, 3 for reading, the rest not open.
void ChannelOperation(Session& session, FuzzInput& input) {
  int16_t channel = input.Bit() ? input.Int16() : static_cast<int16_t>(input.Byte() % 5);
  Expected expected;
  if (channel == 3) expected.error = kBadFileMode;
  if (channel != 1 && channel != 2 && channel != 3) expected.error = kBadFileNameOrNumber;
  RunPrint(session, [&] { session.statements.PrintToChannel(channel); }, expected, false, true);
  if (expected.error == 0) session.target = channel == 1 ? &session.channels.file : &session.channels.printer;
}

// Sets the band, valid or not: 5 for an invalid one on the console; nothing when redirected.
void ViewportOperation(Session& session, FuzzInput& input) {
  bool wide = input.Bit();
  int top = wide ? input.Int16() : input.Byte() % 30;
  int bottom = wide ? input.Int16() : input.Byte() % 30;
  Screen& screen = session.screen;
  ScreenState before = Snapshot(screen);
  bool valid = top >= 1 && top <= bottom && bottom <= screen.rows();
  int raised = ErrorRaisedBy([&] { session.output->SetTextViewport(top, bottom); });
  Require(raised == (session.console && !valid ? kIllegalFunctionCall : 0), "only an invalid band raises 5");
  if (!session.console || !valid) {
    Require(Snapshot(screen) == before, "a refused or redirected band changes nothing");
    return;
  }
  Require(screen.viewport().top == top && screen.viewport().bottom == bottom, "the band is set");
  Require(screen.cursor() == ScreenCursor{top, 1}, "the cursor goes to the band's top row");
}

// Whether rows first..last are empty cells of the colour.
bool RowsEmpty(const Screen& screen, int first, int last, uint8_t colour) {
  for (int row = first; row <= last; ++row) {
    for (int column = 1; column <= screen.columns(); ++column) {
      if (!(screen.CellAt(row, column) == Cell{0, colour})) return false;
    }
  }
  return true;
}

// Clears without argument or with one of -4..4: 5 outside 0..2.
void ClearOperation(Session& session, FuzzInput& input) {
  Screen& screen = session.screen;
  bool plain = input.Bit();
  int argument = plain ? 0 : input.SignedByte() % 5;
  ScreenState before = Snapshot(screen);
  int raised = ErrorRaisedBy([&] {
    if (plain) {
      screen.ClearScreen();
    } else {
      screen.ClearScreen(argument);
    }
  });
  bool valid = argument >= 0 && argument <= 2;
  Require(raised == (valid ? 0 : kIllegalFunctionCall), "a clear raises 5 only for an argument outside 0..2");
  if (!valid) {
    Require(Snapshot(screen) == before, "a refused clear changes nothing");
    return;
  }
  TextViewport band = screen.viewport();
  Require(screen.cursor() == ScreenCursor{band.top, 1}, "a clear puts the cursor on the band's top row");
  Require(RowsEmpty(screen, band.top, band.bottom, screen.blank_attribute()), "a clear empties the band");
  if (argument != 2 && screen.mode() == DisplayMode::kMode9) {
    Require(RowsEmpty(screen, 1, screen.rows(), 0), "a full clear in mode 9 empties every row");
  }
}

// Switches the display mode: only 9 on a capable display is accepted; the second switch changes nothing.
void ModeOperation(Session& session, FuzzInput& input, bool capable) {
  int mode = input.Bit() ? 9 : input.SignedByte();
  Screen& screen = session.screen;
  ScreenState before = Snapshot(screen);
  bool already = screen.mode() == DisplayMode::kMode9;
  int raised = ErrorRaisedBy([&] { screen.SetDisplayMode(mode); });
  bool valid = mode == 9 && (capable || already);
  Require(raised == (valid ? 0 : kIllegalFunctionCall), "only mode 9 on a capable display is accepted");
  if (!valid || already) {
    Require(Snapshot(screen) == before, "a refused or repeated mode switch changes nothing");
    return;
  }
  Require(screen.viewport().top == 1 && screen.viewport().bottom == 24, "mode 9 starts with the band 1 to 24");
  Require(screen.cursor() == ScreenCursor{1, 1} && RowsEmpty(screen, 1, 25, 0), "mode 9 starts empty at 1,1");
}

// Sets the colours: refused with 5 outside mode 9 and for values outside 0..15 and 0..63.
void ColourOperation(Session& session, FuzzInput& input) {
  int foreground = input.SignedByte() % 20;
  int background = input.SignedByte() % 70;
  Screen& screen = session.screen;
  ScreenState before = Snapshot(screen);
  bool valid = screen.mode() == DisplayMode::kMode9 && foreground >= 0 && foreground <= 15 && background >= 0 &&
               background <= 63;
  int raised = ErrorRaisedBy([&] { screen.SetColours(foreground, background); });
  Require(raised == (valid ? 0 : kIllegalFunctionCall), "colours outside their ranges raise 5");
  if (!valid) {
    Require(Snapshot(screen) == before, "refused colours change nothing");
    return;
  }
  Require(screen.text_colour() == foreground && screen.palette()[0] == background, "the colours are set");
}

// The answer editor's operations: echo a glyph, place the cursor, put or blank a cell (outside the
// screen included), show or hide the cursor mark.
void EditorOperation(Session& session, FuzzInput& input) {
  Screen& screen = session.screen;
  uint8_t choice = input.Byte();
  int row = input.SignedByte();
  int column = input.SignedByte();
  switch (choice % 5) {
    case 0: {
      screen.EchoGlyph(static_cast<uint8_t>(row));
      ScreenCursor cursor = screen.cursor();
      Require(cursor.column >= 2 && screen.CellAt(cursor.row, cursor.column - 1).glyph == static_cast<uint8_t>(row),
              "an echoed glyph stands right before the cursor");
      break;
    }
    case 1:
      screen.PlaceCursor(row, column);
      Require(screen.cursor() == ScreenCursor{std::clamp(row, 1, screen.rows()),
                                              std::clamp(column, 1, screen.columns() + 1)},
              "the cursor is placed on the cell, held to the screen");
      break;
    case 2:
      screen.PutGlyphAt(row, column, static_cast<uint8_t>(choice));
      break;
    case 3:
      screen.BlankCellAt(row, column);
      break;
    default:
      if (row < 0) {
        screen.HideCursorMark();
      } else {
        screen.ShowCursorMark((column & 1) != 0);
      }
      break;
  }
}

// Codes put straight to the screen, as prompts are; a line end; the error report's console writes;
// the bell.
void ScreenOutputOperation(Session& session, FuzzInput& input) {
  uint8_t choice = input.Byte();
  Expected expected;
  if (choice % 3 == 0) {
    expected.codes = input.Bytes(input.Byte() % 64);
    RunPrint(session, [&] { session.output->PutScreenText(expected.codes); }, expected, false, true);
  } else if (choice % 3 == 1) {
    ScreenState before = Snapshot(session.screen);
    session.screen.ScreenLineEnd();
    if (InBand(before.cursor.row, before.viewport)) {
      Require(InBand(session.screen.cursor().row, before.viewport), "a line end stays in the band");
      Require(RowsOutsideKept(before, session.screen), "a line end scrolls the band only");
    }
  } else if (choice % 4 == 3 && session.console) {
    // The error report's bytes, written as the console writes them (redirected they pass unchanged).
    session.output->ConsoleWrite(input.Bytes(input.Byte() % 128));
  } else {
    size_t written = session.out.written.size();
    session.output->Bell();
    session.output->Refresh();
    Require(session.out.written.substr(written) == (session.console ? "" : "\a"), "the bell is one byte 7");
  }
}

// Runs one operation chosen by the next byte.
void RunOperation(Session& session, FuzzInput& input, bool capable) {
  switch (input.Byte() % 16) {
    case 0: case 1: case 2: TextItemOperation(session, input); break;
    case 3: IntegerItemOperation(session, input, false); break;
    case 4: IntegerItemOperation(session, input, true); break;
    case 5: RealItemOperation(session, input); break;
    case 6: MoveToColumnOperation(session, input); break;
    case 7: FormatOperation(session, input); break;
    case 8: ChannelOperation(session, input); break;
    case 9: ViewportOperation(session, input); break;
    case 10: ClearOperation(session, input); break;
    case 11: ModeOperation(session, input, capable); break;
    case 12: ColourOperation(session, input); break;
    case 13: EditorOperation(session, input); break;
    case 14: ScreenOutputOperation(session, input); break;
    default:
      session.statements.EndOutputStatement();
      EndStatement(session);
      break;
  }
}

}  // namespace

// The first three bytes choose the screen found at start: rows, columns, console or redirected output
// and whether mode 9 can be shown; the rest is the run of operations.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  DisplayGeometry geometry;
  geometry.rows = 1 + input.Byte() % 40;
  geometry.columns = 1 + input.Byte() % 140;
  uint8_t flags = input.Byte();
  geometry.mode9_capable = (flags & 2) != 0;
  Session session(geometry, (flags & 1) == 0);
  for (int operations = 0; !input.Empty() && operations < 200; ++operations) {
    RunOperation(session, input, geometry.mode9_capable);
    CheckScreen(session);
  }
  return 0;
}
