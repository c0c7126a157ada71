// Keyboard line input (AskLine): the prompt, the answer editor run on the keys with the echo of every change
// on the display, the conversion of the answer and asking again after "Redo from start".
#include "console/line_input.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "console/answer_conversion.h"
#include "console/screen.h"
#include "console/screen_output.h"
#include "errors/message_table.h"
#include "errors/run_time_error.h"

namespace {

// The glyph of the KeyLabelRow at a column: ten labels of 8 columns, "1" to "9" and "10", blank-padded.
uint8_t KeyLabelGlyph(int column) {
  const int label = (column - 1) / 8 + 1;
  const int offset = (column - 1) % 8;
  const Text text = std::to_string(label);
  return offset < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[offset]) : ' ';
}

}  // namespace

LineInputPolicy LineInputPolicy::For(bool stdin_is_console, bool stdout_is_console) {
  return LineInputPolicy{
      .echo = stdin_is_console || stdout_is_console,
      .copy_answer = !stdout_is_console,
      .line_end_on_display = stdin_is_console && !stdout_is_console,
      .keys_are_bytes = !stdin_is_console,
  };
}

// Standard output is reached through screen output only, which keeps the prompt, the answer and the bell
// in the order they were written.
LineInput::LineInput(ScreenOutput& output, Screen& screen, KeySource& keys, LineInputPolicy policy)
    : output_(output), screen_(screen), keys_(keys), policy_(policy) {}

void LineInput::AskLine(const Text& prompt, Text& target, SourceLocation where) {
  const CallScope call(where);
  Ask(prompt, [&target](const Text& answer) {
    std::optional<Text> value = ConvertTextAnswer(answer);
    if (value) target = *value;
    return value.has_value();
  });
}

void LineInput::AskLine(const Text& prompt, float& target, SourceLocation where) {
  const CallScope call(where);
  Ask(prompt, [&target](const Text& answer) {
    std::optional<float> value = ConvertRealAnswer(answer);
    if (value) target = *value;
    return value.has_value();
  });
}

// Writes the prompt and "? " and reads answers until one converts. Once one is accepted the display's
// cursor is hidden at once, so that long work after it (the sets) shows no cursor.
void LineInput::Ask(const Text& prompt, const Converter& convert) {
  for (;;) {
    output_.PutScreenText(prompt);
    output_.PutScreenText("? ");
    const Text answer = ReadAnswer();
    if (Convert(convert, answer)) break;
  }
  output_.HideCursor();
}

// Converts an answer; on failure shows the raised error's message and "Redo from start".
bool LineInput::Convert(const Converter& convert, const Text& answer) {
  std::optional<ErrorKey> raised;
  try {
    if (convert(answer)) return true;
  } catch (const RunTimeError& error) {
    raised = error.key();
  }
  output_.PutScreenChar(13);
  if (raised) {
    output_.PutScreenText(MessageText(*raised));
    output_.PutScreenChar(13);
  }
  output_.PutScreenText(MessageText(kRedoFromStart));
  output_.PutScreenChar(13);
  return false;
}

// Runs the editor on a fresh AnswerLine until Enter and gives the answer.
Text LineInput::ReadAnswer() {
  AnswerLine line;
  Text waiting;
  if (policy_.echo) SettleCursor(line.text, 0);
  for (;;) {
    const Key key = NextKey(line, waiting);
    if (IsTypedCharacter(key, !policy_.keys_are_bytes)) {
      if (waiting.size() == static_cast<size_t>(kMaxWaitingCharacters)) PlaceWaiting(line, waiting);
      waiting.push_back(static_cast<char>(key.code));
      continue;
    }
    PlaceWaiting(line, waiting);
    const AnswerLine before = line;
    const KeyEffect effect = ApplyKey(line, key);
    ShowChange(before, line);
    if (effect.bell) output_.Bell();
    if (effect.toggle_key_labels) ToggleKeyLabelRow();
    switch (effect.result) {
      case EditResult::kMore:
        break;
      case EditResult::kEnter:
        EndAnswer(line);
        return line.text;
      case EditResult::kBreak:
        MoveToEnd(line);
        keys_.DiscardTypeAhead();
        RaiseError(kBreakPiece);
      case EditResult::kEndOfInput:
        MoveToEnd(line);
        RaiseError(kInputPastEndOfFile);
    }
  }
}

// Takes the next key, with the cursor mark shown while it waits; the display is brought up to date first
// unless a key is already waiting (so a group of typed characters is shown with one update).
Key LineInput::NextKey(AnswerLine& line, Text& waiting) {
  const bool key_waiting = keys_.KeyWaiting();
  if (!key_waiting) PlaceWaiting(line, waiting);
  ShowCursorMark(true, line.insert_mode);
  if (!key_waiting) output_.Refresh();
  const Key key = keys_.ReadKey();
  ShowCursorMark(false, line.insert_mode);
  return policy_.keys_are_bytes ? ByteKey(key) : key;
}

// Shows or hides the cursor mark of the echo.
void LineInput::ShowCursorMark(bool shown, bool insert_mode) {
  if (!policy_.echo) return;
  if (shown) {
    screen_.ShowCursorMark(insert_mode);
  } else {
    screen_.HideCursorMark();
  }
}

// The key of a byte of redirected input: a 10 that does not follow a 13 ends the answer as Enter does
// (Linux line ends); a 10 right after a 13 stays the Ctrl-J that does nothing. The previous byte counts
// across answers.
Key LineInput::ByteKey(Key key) {
  const bool after_carriage_return = after_carriage_return_;
  after_carriage_return_ = key == CharacterKey(13);
  if (key == CharacterKey(10) && !after_carriage_return) return CharacterKey(13);
  return key;
}

// Places the waiting characters as one group and shows them; a group that does not fit rings the bell.
void LineInput::PlaceWaiting(AnswerLine& line, Text& waiting) {
  if (waiting.empty()) return;
  const AnswerLine before = line;
  if (!PlaceCharacters(line, waiting)) {
    output_.Bell();
  } else {
    ShowChange(before, line);
  }
  waiting.clear();
}

// Moves the cursor to the end of the answer (before the break report or the end-of-input error).
void LineInput::MoveToEnd(const AnswerLine& line) {
  if (!policy_.echo) return;
  const int length = static_cast<int>(line.text.size());
  MoveCursor(line.text, line.cursor, length);
  SettleCursor(line.text, length);
}

// Shows a change of the answer in the echo: rewrites it from the first changed position, blanks out what it
// lost, and moves the cursor to its new position.
void LineInput::ShowChange(const AnswerLine& before, const AnswerLine& after) {
  if (!policy_.echo) return;
  const int old_length = static_cast<int>(before.text.size());
  const int new_length = static_cast<int>(after.text.size());
  const int first = static_cast<int>(
      std::mismatch(before.text.begin(), before.text.end(), after.text.begin(), after.text.end()).first -
      before.text.begin());
  if (first == old_length && first == new_length) {
    MoveCursor(after.text, before.cursor, after.cursor);
  } else {
    MoveCursor(after.text, before.cursor, first);
    for (int i = first; i < new_length; ++i) screen_.EchoGlyph(static_cast<uint8_t>(after.text[i]));
    const int blanks = std::max(0, old_length - new_length);
    for (int i = 0; i < blanks; ++i) screen_.EchoGlyph(' ');
    MoveBack(new_length + blanks - after.cursor);
  }
  SettleCursor(after.text, after.cursor);
}

// Moves the cursor from one answer position to another: back cell by cell, forward by writing the
// characters it passes again.
void LineInput::MoveCursor(const Text& text, int from, int to) {
  if (to < from) {
    MoveBack(from - to);
    return;
  }
  for (int i = from; i < to; ++i) screen_.EchoGlyph(static_cast<uint8_t>(text[i]));
}

// Moves the cursor back by cells; from column 1 to the last column of the row above.
void LineInput::MoveBack(int count) {
  for (; count > 0; --count) {
    const ScreenCursor at = screen_.cursor();
    if (at.column > 1) {
      screen_.PlaceCursor(at.row, at.column - 1);
    } else if (at.row > 1) {
      screen_.PlaceCursor(at.row - 1, screen_.columns());
    }
  }
}

// Keeps the cursor in a real cell: on a pending wrap the character under it (a blank at the end of the
// answer) is written once more, which wraps, and the cursor goes back onto it.
void LineInput::SettleCursor(const Text& text, int position) {
  if (screen_.cursor().column <= screen_.columns()) return;
  const bool inside = position < static_cast<int>(text.size());
  screen_.EchoGlyph(inside ? static_cast<uint8_t>(text[position]) : ' ');
  MoveBack(1);
}

// Ends the answer: the echo's cursor goes to its end and back to where Enter found it, then the line end
// of screen output, after the whole answer when the policy copies it.
void LineInput::EndAnswer(const AnswerLine& line) {
  if (policy_.echo) {
    const ScreenCursor recorded = screen_.cursor();
    MoveToEnd(line);
    screen_.PlaceCursor(recorded.row, recorded.column);
  }
  if (policy_.copy_answer) output_.PutScreenText(line.text);
  output_.PutScreenChar(13);
  if (policy_.line_end_on_display) screen_.ScreenLineEnd();
}

// Shows the KeyLabelRow on the bottom row in the current colours, or blanks that row; the cursor stays.
void LineInput::ToggleKeyLabelRow() {
  key_label_row_shown_ = !key_label_row_shown_;
  const int row = screen_.rows();
  for (int column = 1; column <= screen_.columns(); ++column) {
    if (key_label_row_shown_ && column <= kGridColumns) {
      screen_.PutGlyphAt(row, column, KeyLabelGlyph(column));
    } else {
      screen_.BlankCellAt(row, column);
    }
  }
}
