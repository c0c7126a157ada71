// Keyboard line input: AskLine with its prompt, the answer editor (console/answer_editor.h) run on the
// keys with its echo, asking again after "Redo from start", and how it meets the console (LineInputPolicy).
#pragma once

#include <functional>
#include <string_view>

#include "console/answer_editor.h"
#include "console/text.h"
#include "platform/console_io.h"
#include "errors/run_time_error.h"

class Screen;
class ScreenOutput;

// How line input meets the console, decided once at start-up from StdinIsConsole and StdoutIsConsole.
struct LineInputPolicy {
  // The answer is echoed on the display while it is typed, with the cursor mark; false only when both
  // standard streams are redirected (then there is no display and no cursor moves).
  bool echo = true;
  // Standard output is not the console: the ended answer is copied whole to screen output, then 13.
  bool copy_answer = false;
  // Standard input is the console but standard output is not: after the copy the display's cursor goes
  // to the next row (ScreenLineEnd), as the console's own line end would.
  bool line_end_on_display = false;
  // Standard input is redirected: its keys are bytes; a 10 that does not follow a 13 ends the answer as
  // Enter does (Linux line ends), and the byte 253 is typed like any other.
  bool keys_are_bytes = false;

  static LineInputPolicy For(bool stdin_is_console, bool stdout_is_console);
};

class LineInput {
 public:
  // output takes the prompt, the messages and the answer's line end; screen is the model the answer
  // editor echoes on.
  LineInput(ScreenOutput& output, Screen& screen, KeySource& keys, LineInputPolicy policy);

  // Writes the prompt and "? ", reads an answer and stores it; asks again until it converts.
  // Ctrl-C raises the break; redirected input that ends inside an answer raises
  // kInputPastEndOfFile.
  void AskLine(const Text& prompt, Text& target, SourceLocation where = SourceLocation::current());
  void AskLine(const Text& prompt, float& target, SourceLocation where = SourceLocation::current());

 private:
  // Stores an accepted answer and gives true, gives false on a plain failure, or raises the conversion's error.
  using Converter = std::function<bool(const Text&)>;

  void Ask(const Text& prompt, const Converter& convert);
  bool Convert(const Converter& convert, const Text& answer);
  Text ReadAnswer();
  Key NextKey(AnswerLine& line, Text& waiting);
  Key ByteKey(Key key);
  void PlaceWaiting(AnswerLine& line, Text& waiting);
  void MoveToEnd(const AnswerLine& line);
  void EndAnswer(const AnswerLine& line);
  void ShowChange(const AnswerLine& before, const AnswerLine& after);
  void MoveCursor(const Text& text, int from, int to);
  void MoveBack(int count);
  void SettleCursor(const Text& text, int position);
  void ShowCursorMark(bool shown, bool insert_mode);
  void ToggleKeyLabelRow();

  ScreenOutput& output_;
  Screen& screen_;
  KeySource& keys_;
  LineInputPolicy policy_;
  bool key_label_row_shown_ = false;
  bool after_carriage_return_ = false;  // the last byte of redirected input was 13
};
