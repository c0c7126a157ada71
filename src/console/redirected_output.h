// Screen output when standard output is not the console (a file, a pipe, a device): every character goes
// to standard output as bytes, and the display, when there is one, shows only the answer editor's echo.
#pragma once

#include <string>

#include "console/screen_output.h"

class RedirectedScreenOutput final : public ScreenOutput {
 public:
  // The display is the terminal on standard input, which shows the answer editor's echo (no display when
  // standard input is redirected too).
  using ScreenOutput::ScreenOutput;

  void SetTextViewport(int top, int bottom, SourceLocation where = SourceLocation::current()) override;
  void PutScreenChar(uint8_t code) override;
  int Column() const override { return column_; }
  void Bell() override;
  void ConsoleWrite(std::string_view bytes) override;
  void Refresh() override;

 private:
  void FlushPending();

  int column_ = 0;       // bytes on the current line of standard output
  std::string pending_;  // screen bytes not yet handed to standard output
};
