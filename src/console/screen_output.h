// Screen output: what the program writes to the screen (print statements, prompts, messages, the bell, the
// error report), the TextViewport it scrolls in, and bringing the display up to date before every wait.
// Where it goes is chosen once, where main builds the services: with standard output the console, into
// the screen model shown on the display (ConsoleScreenOutput, here); otherwise to standard output as bytes
// (RedirectedScreenOutput, console/redirected_output.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/console_io.h"
#include "errors/run_time_error.h"

class Screen;

class ScreenOutput {
 public:
  // screen and display: the model and the display that shows it (the answer editor's echo at least);
  // out: standard output.
  ScreenOutput(Screen& screen, Display& display, StandardOutput& out)
      : screen_(screen), display_(display), out_(out) {}
  virtual ~ScreenOutput() = default;

  // The statement that sets the TextViewport (kIllegalFunctionCall for rows outside the screen).
  virtual void SetTextViewport(int top, int bottom, SourceLocation where = SourceLocation::current()) = 0;
  // Writes one character code of screen output.
  virtual void PutScreenChar(uint8_t code) = 0;
  // Writes each code of text as PutScreenChar does.
  void PutScreenText(std::string_view text) {
    for (unsigned char code : text) PutScreenChar(code);
  }
  // The column of the next character less one, as print statements count it.
  virtual int Column() const = 0;
  // Sounds the bell.
  virtual void Bell() = 0;
  // Writes the bytes of the error report as the operating system's console writes them.
  virtual void ConsoleWrite(std::string_view bytes) = 0;
  // Brings the display up to date and flushes standard output; called before every wait.
  virtual void Refresh() = 0;
  // Hides the display's cursor at once (after an accepted answer); the rest waits for the next refresh.
  void HideCursor() { display_.HideCursor(); }
  // Brings the display up to date during long work, without waiting (only what changed is sent).
  void ShowScreen();
  // The last refresh at the normal end: standard output flushed, the display brought up to date only
  // where it stays in sight once the terminal is given back.
  void RefreshBeforeLeaving() {
    display_.BeginLeaving();
    Refresh();
  }

 protected:
  Screen& screen_;
  Display& display_;
  StandardOutput& out_;
};

// Standard output is the console: screen output goes into the screen model (control codes act, the bell is
// the display's), and the display shows it.
class ConsoleScreenOutput final : public ScreenOutput {
 public:
  using ScreenOutput::ScreenOutput;

  void SetTextViewport(int top, int bottom, SourceLocation where = SourceLocation::current()) override;
  void PutScreenChar(uint8_t code) override;
  int Column() const override;
  void Bell() override;
  void ConsoleWrite(std::string_view bytes) override;
  void Refresh() override;
};
