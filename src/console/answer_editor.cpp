// The answer editor: what each key of the key table does to the AnswerLine being typed (typed characters
// placed in groups, the cursor and word moves, the deletes, the insert mode, Enter, the break).
#include "console/answer_editor.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// What a key does in the editor.
enum class Action : uint8_t {
  kType, kEnter, kBackspace, kDelete, kLeft, kRight, kHome, kEnd, kWordLeft, kWordRight,
  kDeleteToEnd, kErase, kTab, kInsert, kKeyLabels, kBreak, kLineFeed, kBell, kNothing, kEndOfInput,
};

struct CodeAction {
  uint8_t code;
  Action action;
};

// Control codes with an action of their own; the other codes below 32 are typed characters (1, 4, 15,
// 16, 17, 19, 22 to 26) or ignored (0).
constexpr CodeAction kControlCodes[] = {
    {13, Action::kEnter},     {8, Action::kBackspace},   {29, Action::kLeft},        {28, Action::kRight},
    {11, Action::kHome},      {14, Action::kEnd},        {2, Action::kWordLeft},     {6, Action::kWordRight},
    {5, Action::kDeleteToEnd}, {27, Action::kErase},     {21, Action::kErase},       {9, Action::kTab},
    {18, Action::kInsert},    {20, Action::kKeyLabels},  {3, Action::kBreak},        {10, Action::kLineFeed},
    {7, Action::kBell},       {12, Action::kBell},       {30, Action::kBell},        {31, Action::kBell},
    {1, Action::kType},       {4, Action::kType},        {15, Action::kType},        {16, Action::kType},
    {17, Action::kType},      {19, Action::kType},       {22, Action::kType},        {23, Action::kType},
    {24, Action::kType},      {25, Action::kType},       {26, Action::kType},
};

struct NamedAction {
  KeyName name;
  Action action;
};

// The PC keys that are not character codes.
constexpr NamedAction kNamedKeys[] = {
    {KeyName::kLeft, Action::kLeft},           {KeyName::kRight, Action::kRight},
    {KeyName::kHome, Action::kHome},           {KeyName::kEnd, Action::kEnd},
    {KeyName::kInsert, Action::kInsert},       {KeyName::kDelete, Action::kDelete},
    {KeyName::kCtrlLeft, Action::kWordLeft},   {KeyName::kCtrlRight, Action::kWordRight},
    {KeyName::kCtrlEnd, Action::kDeleteToEnd}, {KeyName::kBreak, Action::kBreak},
    {KeyName::kEndOfInput, Action::kEndOfInput}, {KeyName::kFunction, Action::kNothing},
    {KeyName::kUp, Action::kBell},             {KeyName::kDown, Action::kBell},
    {KeyName::kPageUp, Action::kBell},         {KeyName::kPageDown, Action::kBell},
    {KeyName::kCtrlHome, Action::kBell},       {KeyName::kCtrlPageUp, Action::kBell},
    {KeyName::kCtrlPageDown, Action::kBell},   {KeyName::kShiftTab, Action::kBell},
    {KeyName::kCtrlPrintScreen, Action::kBell}, {KeyName::kCtrl2, Action::kBell},
    {KeyName::kAltLetter, Action::kBell},      {KeyName::kAltDigit, Action::kBell},
    {KeyName::kModifiedFunction, Action::kBell},
};

// The keys that set InsertMode to false before they act.
constexpr Action kModeOffActions[] = {
    Action::kEnter,    Action::kLeft,      Action::kRight,       Action::kHome,  Action::kEnd,
    Action::kWordLeft, Action::kWordRight, Action::kDeleteToEnd, Action::kErase, Action::kBreak,
    Action::kLineFeed,
};

constexpr uint8_t kIgnoredFromKeyboard = 253;

// The action of a key as it comes from the keyboard.
Action ActionOf(Key key) {
  if (key.name == KeyName::kCharacter) {
    if (key.code >= 32) return key.code == kIgnoredFromKeyboard ? Action::kNothing : Action::kType;
    for (const CodeAction& entry : kControlCodes) {
      if (entry.code == key.code) return entry.action;
    }
    return Action::kNothing;
  }
  for (const NamedAction& entry : kNamedKeys) {
    if (entry.name == key.name) return entry.action;
  }
  return Action::kNothing;
}

// True for the characters of a word: 0-9, A-Z and a-z.
bool IsWordCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Moves the cursor to the start of the word before it.
void WordLeft(AnswerLine& line) {
  while (line.cursor > 0 && !IsWordCharacter(line.text[line.cursor - 1])) --line.cursor;
  while (line.cursor > 0 && IsWordCharacter(line.text[line.cursor - 1])) --line.cursor;
}

// Moves the cursor to the start of the next word, or to the end of the answer.
void WordRight(AnswerLine& line) {
  const int length = static_cast<int>(line.text.size());
  while (line.cursor < length && IsWordCharacter(line.text[line.cursor])) ++line.cursor;
  while (line.cursor < length && !IsWordCharacter(line.text[line.cursor])) ++line.cursor;
}

// Deletes the character left of the cursor, or the first one at position 0.
void Backspace(AnswerLine& line) {
  if (line.text.empty()) return;
  if (line.cursor == 0) {
    line.text.erase(0, 1);
    return;
  }
  --line.cursor;
  line.text.erase(line.cursor, 1);
}

// Places text as typed characters; a refused group rings the bell.
KeyEffect Place(AnswerLine& line, std::string_view text) {
  KeyEffect effect;
  effect.bell = !PlaceCharacters(line, text);
  return effect;
}

// Carries out one action on the answer.
KeyEffect Apply(AnswerLine& line, Action action, uint8_t code) {
  const int length = static_cast<int>(line.text.size());
  KeyEffect effect;
  switch (action) {
    case Action::kType: return Place(line, std::string_view(reinterpret_cast<const char*>(&code), 1));
    case Action::kEnter: effect.result = EditResult::kEnter; break;
    case Action::kBackspace: Backspace(line); break;
    case Action::kDelete:
      if (line.cursor < length) line.text.erase(line.cursor, 1);
      break;
    case Action::kLeft: line.cursor = std::max(0, line.cursor - 1); break;
    case Action::kRight:
      if (line.cursor == length) return Place(line, " ");
      ++line.cursor;
      break;
    case Action::kHome: line.cursor = 0; break;
    case Action::kEnd: line.cursor = length; break;
    case Action::kWordLeft: WordLeft(line); break;
    case Action::kWordRight: WordRight(line); break;
    case Action::kDeleteToEnd: line.text.erase(line.cursor); break;
    case Action::kErase: line = AnswerLine{}; break;
    case Action::kTab: return Place(line, Text(8 - line.cursor % 8, ' '));
    case Action::kInsert: line.insert_mode = !line.insert_mode; break;
    case Action::kKeyLabels: effect.toggle_key_labels = true; break;
    case Action::kBreak: effect.result = EditResult::kBreak; break;
    case Action::kLineFeed: break;
    case Action::kBell: effect.bell = true; break;
    case Action::kNothing: break;
    case Action::kEndOfInput: effect.result = EditResult::kEndOfInput; break;
  }
  return effect;
}

}  // namespace

bool IsTypedCharacter(Key key, bool stdin_is_console) {
  if (key.name != KeyName::kCharacter) return false;
  if (key.code == kIgnoredFromKeyboard) return !stdin_is_console;
  return ActionOf(key) == Action::kType;
}

bool PlaceCharacters(AnswerLine& line, std::string_view group) {
  const size_t cursor = static_cast<size_t>(line.cursor);
  const size_t kept_after = line.insert_mode ? line.text.size() - cursor
                                             : line.text.size() - std::min(line.text.size(), cursor + group.size());
  if (cursor + group.size() + kept_after > static_cast<size_t>(kMaxAnswerLength)) return false;
  if (line.insert_mode) {
    line.text.insert(cursor, group);
  } else {
    line.text.replace(cursor, std::min(group.size(), line.text.size() - cursor), group);
  }
  line.cursor += static_cast<int>(group.size());
  return true;
}

KeyEffect ApplyKey(AnswerLine& line, Key key) {
  const Action action = ActionOf(key);
  if (std::find(std::begin(kModeOffActions), std::end(kModeOffActions), action) != std::end(kModeOffActions)) {
    line.insert_mode = false;
  }
  return Apply(line, action, key.code);
}
