// Keyboard line input: AskLine with its prompt, the answer editor and its keys, asking again after
// "Redo from start", and the paths for standard input or output not on the console.
#pragma once

#include <source_location>

#include "console/console_io.h"
#include "console/text.h"

class Screen;

// The answer being typed: 0 to 255 codes, a cursor 0..length, and the insert mode.
struct AnswerLine {
  Text text;
  int cursor = 0;
  bool insert_mode = false;
};

constexpr int kMaxAnswerLength = 255;
constexpr int kMaxWaitingCharacters = 16;

class LineInput {
 public:
  LineInput(Screen& screen, KeySource& keys, StandardOutput& out, bool stdin_is_console, bool stdout_is_console);

  // Writes the prompt and "? ", reads an answer and stores it; asks again until it converts.
  // Ctrl-C raises the break; redirected input that ends inside an answer raises 62.
  void AskLine(const Text& prompt, Text& target, std::source_location where = std::source_location::current());
  void AskLine(const Text& prompt, float& target, std::source_location where = std::source_location::current());

 private:
  Screen& screen_;
  KeySource& keys_;
  StandardOutput& out_;
  bool stdin_is_console_;
  bool stdout_is_console_;
  bool key_label_row_shown_ = false;
};
