// The answer editor: the AnswerLine being typed and what each key does to it. It draws nothing: line
// input (console/line_input.h) shows each change.
#pragma once

#include <string_view>

#include "console/text.h"
#include "platform/console_io.h"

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
