// Keyboard line input: AskLine with its prompt, the answer editor and its keys, asking again after
// "Redo from start", and the paths for standard input or output not on the console.
#pragma once

#include <functional>
#include <string_view>

#include "console/console_io.h"
#include "console/text.h"
#include "errors/run_time_error.h"

class Screen;

// The answer being typed: 0 to 255 codes, a cursor 0..length, and the insert mode.
struct AnswerLine {
  Text text;
  int cursor = 0;
  bool insert_mode = false;
};

constexpr int kMaxAnswerLength = 255;
constexpr int kMaxWaitingCharacters = 16;

// What a key leaves the editor to do: carry on, end the answer, break, or stop at the end of input.
enum class EditResult { kMore, kEnter, kBreak, kEndOfInput };

// The effect of one key beside its change to the AnswerLine.
struct KeyEffect {
  EditResult result = EditResult::kMore;
  bool bell = false;
  bool toggle_key_labels = false;
  bool operator==(const KeyEffect&) const = default;
};

// True when key is a character of the answer, placed with the group of waiting characters; 253 is one
// only when it comes from redirected standard input.
bool IsTypedCharacter(Key key, bool stdin_is_console);

// Places a group of typed characters at the cursor, inserted or over the characters there; false, with
// nothing placed, when the answer would pass 255 characters.
bool PlaceCharacters(AnswerLine& line, std::string_view group);

// Applies one key of the key table to the answer (a typed character is placed as a group of one).
KeyEffect ApplyKey(AnswerLine& line, Key key);

class LineInput {
 public:
  LineInput(Screen& screen, KeySource& keys, StandardOutput& out, bool stdin_is_console, bool stdout_is_console);

  // Writes the prompt and "? ", reads an answer and stores it; asks again until it converts.
  // Ctrl-C raises the break; redirected input that ends inside an answer raises 62.
  void AskLine(const Text& prompt, Text& target, SourceLocation where = SourceLocation::current());
  void AskLine(const Text& prompt, float& target, SourceLocation where = SourceLocation::current());

 private:
  // Stores an accepted answer and gives true, gives false on a plain failure, or raises the conversion's error.
  using Converter = std::function<bool(const Text&)>;

  void Ask(const Text& prompt, const Converter& convert);
  bool Convert(const Converter& convert, const Text& answer);
  Text ReadAnswer();
  Key NextKey(AnswerLine& line, Text& waiting);
  Key RedirectedKey(Key key);
  void PlaceWaiting(AnswerLine& line, Text& waiting);
  void MoveToEnd(const AnswerLine& line);
  void EndAnswer(const AnswerLine& line);
  void ShowChange(const AnswerLine& before, const AnswerLine& after);
  void MoveCursor(const Text& text, int from, int to);
  void MoveBack(int count);
  void SettleCursor(const Text& text, int position);
  void ToggleKeyLabelRow();

  Screen& screen_;
  KeySource& keys_;
  bool stdin_is_console_;
  bool stdout_is_console_;
  bool echo_;  // the answer is shown on the display: false only when both streams are redirected
  bool key_label_row_shown_ = false;
  bool after_carriage_return_ = false;  // the last byte of redirected input was 13
};
