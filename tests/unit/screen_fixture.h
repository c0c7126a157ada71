// The screen test fixture: a Screen and its screen output on fakes, its rows read back as text, and the
// error an operation raised.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/redirected_output.h"
#include "console/screen.h"
#include "console/screen_output.h"
#include "console_fakes.h"
#include "errors/run_time_error.h"

namespace screen_testing {

// The error number an operation raised, or nothing when it raised none.
template <typename Operation>
std::optional<int> RaisedNumber(Operation operation) {
  try {
    operation();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.key().group, kErrorGroup);
    return error.key().number;
  }
  return std::nullopt;
}

// The place in the report of the error an operation raised, or nothing when it raised none.
template <typename Operation>
std::optional<CallSite> RaisedPlace(Operation operation) {
  try {
    operation();
  } catch (const RunTimeError& error) {
    return error.place();
  }
  return std::nullopt;
}

// The first length glyphs of a row as text, empty cells as blanks.
inline std::string RowStart(const Screen& screen, int row, int length) {
  std::string text;
  for (int column = 1; column <= length; ++column) {
    uint8_t glyph = screen.CellAt(row, column).glyph;
    text.push_back(glyph == 0 ? ' ' : static_cast<char>(glyph));
  }
  return text;
}

// The glyphs of a row as text, empty cells as blanks, trailing blanks cut.
inline std::string RowText(const Screen& screen, int row) {
  std::string text = RowStart(screen, row, screen.columns());
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Standard output that also counts its writes.
class CountingOutput : public FakeStandardOutput {
 public:
  void Write(std::string_view bytes) override {
    FakeStandardOutput::Write(bytes);
    ++writes;
  }
  int writes = 0;
};

// Screen output as main chooses it: the screen model on the display when standard output is the console,
// otherwise bytes on standard output.
inline std::unique_ptr<ScreenOutput> MakeScreenOutput(bool stdout_is_console, Screen& screen, Display& display,
                                                      StandardOutput& out) {
  if (stdout_is_console) return std::make_unique<ConsoleScreenOutput>(screen, display, out);
  return std::make_unique<RedirectedScreenOutput>(screen, display, out);
}

// A screen on fakes, in the text phase of a 25 by 80 console, or in mode 9, with its screen output.
class ScreenTest : public ::testing::Test {
 protected:
  explicit ScreenTest(bool stdout_is_console = true)
      : screen_(DisplayGeometry{}), output_(MakeScreenOutput(stdout_is_console, screen_, display_, out_)) {}

  void EnterMode9() {
    screen_.SetDisplayMode(9);
    screen_.SetColours(1, 7);
  }

  std::string RowText(int row) const { return screen_testing::RowText(screen_, row); }

  // Writes the row number's label ("row 7") at the start of every row, without moving the cursor.
  void LabelEveryRow() {
    for (int row = 1; row <= screen_.rows(); ++row) {
      std::string label = "row " + std::to_string(row);
      for (size_t i = 0; i < label.size(); ++i) screen_.PutGlyphAt(row, static_cast<int>(i) + 1, label[i]);
    }
  }

  CountingOutput out_;
  FakeDisplay display_;
  Screen screen_;
  std::unique_ptr<ScreenOutput> output_;
};

class RedirectedScreenTest : public ScreenTest {
 protected:
  RedirectedScreenTest() : ScreenTest(false) {}
};

}  // namespace screen_testing
