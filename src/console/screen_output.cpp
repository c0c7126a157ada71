// Screen output on the console: the screen model takes every character and the report, the display sounds
// the bell and shows the model.
#include "console/screen_output.h"

#include "console/screen.h"

namespace {
constexpr uint8_t kBell = 7;
}  // namespace

void ConsoleScreenOutput::SetTextViewport(int top, int bottom, SourceLocation where) {
  screen_.SetTextViewport(top, bottom, where);
}

// A control code acts on the model and any other code is a glyph; the bell is the display's.
void ConsoleScreenOutput::PutScreenChar(uint8_t code) {
  if (code == kBell) {
    display_.Bell();
    return;
  }
  screen_.PutScreenChar(code);
}

int ConsoleScreenOutput::Column() const { return screen_.Column(); }

void ConsoleScreenOutput::Bell() { display_.Bell(); }

void ConsoleScreenOutput::ConsoleWrite(std::string_view bytes) { screen_.ConsoleWrite(bytes); }

void ScreenOutput::ShowScreen() { display_.Show(screen_); }

void ConsoleScreenOutput::Refresh() {
  display_.Show(screen_);
  out_.Flush();
}
