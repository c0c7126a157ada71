// Tests of the answer editor: each key of the key table on the AnswerLine, groups of typed characters,
// which keys are typed characters.
#include "console/answer_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "answer_keys.h"

namespace {

using namespace answer_keys;

// One row of the key table: the keys are applied in order to start, then text, cursor and insert
// mode are compared with expected. A row that leaves bell out demands silence, so an unexpected
// bell fails it too.
struct EditCase {
  const char* name;
  AnswerLine start;
  std::vector<Key> keys;
  AnswerLine expected;
  bool bell = false;
};

// Applies the keys one by one; gives whether any of them rang the bell.
bool ApplyAll(AnswerLine& line, const std::vector<Key>& keys) {
  bool bell = false;
  // ApplyKey stands on the left of || so that it runs for each key. With the operands swapped, the
  // first bell would short-circuit the rest, and the keys after it would never reach the line.
  for (Key key : keys) bell = ApplyKey(line, key).bell || bell;
  return bell;
}

// Rows differ in insert mode as well as in text, so both belong in a new row. In these cases Left,
// Right, Home, End, Ctrl-End and Esc leave insert off, while Tab, Backspace, typed characters and
// ignored keys leave it as it was.
TEST(AnswerEditorTest, KeysChangeTheAnswerAsTheKeyTableSays) {
  // The rows that use this text write the cursor as 255 and the shortened length as 254, so they
  // hold only while kMaxAnswerLength is 255.
  const Text long_answer(kMaxAnswerLength, 'x');
  // Tab fills up to the next multiple of 8. From cursor 1 that is 7 blanks: in overwrite mode they
  // replace "bcdefgh" and leave "ij" at the end, in insert mode they push "bc" right. The cursor
  // is 8 either way.
  const std::vector<EditCase> cases = {
      {"overwrite replaces", {"abc", 1, false}, Typed("XY"), {"aXY", 3, false}},
      {"overwrite lengthens past the end", {"abc", 2, false}, Typed("XYZ"), {"abXYZ", 5, false}},
      {"insert moves the rest right", {"abc", 1, true}, Typed("XY"), {"aXYbc", 3, true}},
      {"control codes typed as characters", {"", 0, false}, {CharacterKey(1), CharacterKey(26)},
       {"\x01\x1a", 2, false}},
      {"Left", {"abc", 2, false}, {kLeft}, {"abc", 1, false}},
      {"Left at 0", {"abc", 0, false}, {kLeft, CharacterKey(29)}, {"abc", 0, false}},
      {"Right inside", {"abc", 1, false}, {kRight}, {"abc", 2, false}},
      {"Right at the end adds a blank", {"ab", 2, false}, {kRight}, {"ab ", 3, false}},
      {"Ctrl-\\ at the end in insert mode", {"ab", 2, true}, {CharacterKey(28)}, {"ab ", 3, false}},
      {"Right at the end of 255 rings", {long_answer, 255, false}, {kRight}, {long_answer, 255, false}, true},
      {"Home and End", {"abc", 1, false}, {kHome}, {"abc", 0, false}},
      {"End", {"abc", 1, true}, {CharacterKey(14)}, {"abc", 3, false}},
      {"Ctrl-K is Home", {"abc", 3, false}, {CharacterKey(11)}, {"abc", 0, false}},
      {"Ctrl-Left to the start of the word", {"foo, bar", 8, false}, {kCtrlLeft}, {"foo, bar", 5, false}},
      {"Ctrl-Left over blanks and the word before", {"foo, bar", 5, false}, {CharacterKey(2)},
       {"foo, bar", 0, false}},
      {"Ctrl-Left inside a word", {"foo bar", 6, false}, {kCtrlLeft}, {"foo bar", 4, false}},
      {"Ctrl-Right to the next word", {"foo, bar", 1, false}, {kCtrlRight}, {"foo, bar", 5, false}},
      {"Ctrl-Right to the end", {"foo, bar!", 5, false}, {CharacterKey(6)}, {"foo, bar!", 9, false}},
      {"Ctrl-End deletes to the end", {"abcdef", 2, true}, {kCtrlEnd}, {"ab", 2, false}},
      {"Ctrl-E at the end", {"ab", 2, false}, {CharacterKey(5)}, {"ab", 2, false}},
      {"Esc erases", {"abc", 1, true}, {kEsc}, {"", 0, false}},
      {"Ctrl-U erases", {"abc", 3, false}, {CharacterKey(21)}, {"", 0, false}},
      {"Tab from the answer start", {"", 0, false}, {kTab}, {"        ", 8, false}},
      {"Tab to the next stop", {"abc", 3, false}, {kTab}, {"abc     ", 8, false}},
      {"Tab on a stop places 8", {"abcdefgh", 8, false}, {CharacterKey(9)}, {"abcdefgh        ", 16, false}},
      {"Tab in insert mode", {"abc", 1, true}, {kTab}, {"a       bc", 8, true}},
      {"Tab in overwrite mode", {"abcdefghij", 1, false}, {kTab}, {"a       ij", 8, false}},
      {"Backspace", {"abc", 2, false}, {kBackspace}, {"ac", 1, false}},
      {"Backspace at 0 deletes the first", {"abc", 0, false}, {kBackspace}, {"bc", 0, false}},
      {"Backspace on an empty answer", {"", 0, false}, {kBackspace}, {"", 0, false}},
      {"Del", {"abc", 1, false}, {kDel}, {"ac", 1, false}},
      {"Del at the end", {"abc", 3, false}, {kDel}, {"abc", 3, false}},
      {"Ins then Left: insert off", {"abc", 2, false}, {kIns, kLeft}, {"abc", 1, false}},
      {"Ins then Backspace: insert kept", {"abc", 2, false}, {kIns, kBackspace}, {"ac", 1, true}},
      {"Ctrl-R twice", {"abc", 2, false}, {CharacterKey(18), CharacterKey(18)}, {"abc", 2, false}},
      {"Ins then typing inserts", {"abc", 0, false}, {kIns, CharacterKey('X')}, {"Xabc", 1, true}},
      {"Ctrl-J sets overwrite", {"abc", 2, true}, {CharacterKey(10)}, {"abc", 2, false}},
      {"255 characters: one more rings", {long_answer, 255, false}, Typed("y"), {long_answer, 255, false}, true},
      {"255 characters: overwrite inside fits", {long_answer, 0, false}, Typed("y"),
       {"y" + long_answer.substr(1), 1, false}},
      {"255 characters: Backspace works", {long_answer, 255, false}, {kBackspace},
       {long_answer.substr(1), 254, false}},
      {"253 from the keyboard is ignored", {"a", 1, false}, {CharacterKey(253)}, {"a", 1, false}},
      {"F1 does nothing", {"a", 1, true}, {Key{KeyName::kFunction, 1}}, {"a", 1, true}},
      {"other keys are ignored", {"a", 1, true}, {Key{KeyName::kOther, 0}, CharacterKey(0)}, {"a", 1, true}},
      {"Up rings and keeps insert", {"a", 1, true}, {Key{KeyName::kUp, 0}}, {"a", 1, true}, true},
      {"Ctrl-G rings", {"a", 1, false}, {CharacterKey(7)}, {"a", 1, false}, true},
      {"Alt with a letter rings", {"a", 1, false}, {Key{KeyName::kAltLetter, 'x'}}, {"a", 1, false}, true},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The row is const, so the keys work on a copy. The three fields are compared one by one, and
    // a failure then names the one that differs.
    AnswerLine line = c.start;
    const bool bell = ApplyAll(line, c.keys);
    EXPECT_EQ(line.text, c.expected.text);
    EXPECT_EQ(line.cursor, c.expected.cursor);
    EXPECT_EQ(line.insert_mode, c.expected.insert_mode);
    EXPECT_EQ(bell, c.bell);
  }
}

TEST(AnswerEditorTest, KeysThatEndOrBreakTheAnswer) {
  // Here a row has a single key and the whole KeyEffect is compared, where the key table above
  // looks at the bell alone.
  struct Case {
    const char* name;
    Key key;
    KeyEffect effect;
  };
  const Case cases[] = {
      {"Enter", kEnter, {EditResult::kEnter, false, false}},
      {"Ctrl-C", CharacterKey(3), {EditResult::kBreak, false, false}},
      {"Ctrl-Break", Key{KeyName::kBreak, 0}, {EditResult::kBreak, false, false}},
      {"end of input", Key{KeyName::kEndOfInput, 0}, {EditResult::kEndOfInput, false, false}},
      {"Ctrl-T", CharacterKey(20), {EditResult::kMore, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cursor stands inside the text with insert mode on, so a key that also typed, deleted or
    // moved would show in the text or the cursor. Each row gets a fresh line because ApplyKey may
    // change it.
    AnswerLine line{"ab", 1, true};
    EXPECT_EQ(ApplyKey(line, c.key), c.effect);
    EXPECT_EQ(line.text, "ab");
    EXPECT_EQ(line.cursor, 1);
  }
  // The loop does not look at insert_mode, so Enter's effect on it needs a line of its own that
  // starts with insert on.
  AnswerLine line{"ab", 1, true};
  ApplyKey(line, kEnter);
  EXPECT_FALSE(line.insert_mode) << "Enter sets overwrite";
}

// PlaceCharacters judges the length the answer would have afterwards, not the size of the group.
// The same six characters are refused or placed depending on the cursor and the insert mode.
TEST(AnswerEditorTest, GroupIsPlacedWholeOrRefusedWhole) {
  // At the end, 250 + 6 makes 256 and is refused. Text and cursor must be unchanged, because the
  // next call goes on from the same line and fills it to exactly 255 with five characters.
  AnswerLine line{Text(250, 'x'), 250, false};
  EXPECT_FALSE(PlaceCharacters(line, "abcdef")) << "256 characters";
  EXPECT_EQ(line.text, Text(250, 'x'));
  EXPECT_EQ(line.cursor, 250);
  EXPECT_TRUE(PlaceCharacters(line, "abcde"));
  EXPECT_EQ(line.text, Text(250, 'x') + "abcde");

  // From cursor 245 five characters replace old ones and the sixth lengthens the text, so the
  // result is 251 and fits.
  AnswerLine overwrite{Text(250, 'x'), 245, false};
  EXPECT_TRUE(PlaceCharacters(overwrite, "abcdef")) << "overwriting passes the end by one: 251";
  EXPECT_EQ(overwrite.text.size(), 251u);
  EXPECT_EQ(overwrite.cursor, 251);

  // In insert mode nothing is replaced: 250 + 6 is 256 even at cursor 0, so the group that fitted
  // above is refused here.
  AnswerLine insert{Text(250, 'x'), 0, true};
  EXPECT_FALSE(PlaceCharacters(insert, "abcdef"));
  EXPECT_EQ(insert.text, Text(250, 'x'));
  EXPECT_EQ(insert.cursor, 0);
}

// The second argument is true for keys from the keyboard and false for redirected input. Code 253
// is the one asked both ways, with opposite answers. Control codes are not ruled out as such: 22
// counts as typed, while 9 and 13 do not.
TEST(AnswerEditorTest, TypedCharactersByTheirSource) {
  EXPECT_TRUE(IsTypedCharacter(CharacterKey('a'), true));
  EXPECT_TRUE(IsTypedCharacter(CharacterKey(255), true));
  EXPECT_TRUE(IsTypedCharacter(CharacterKey(22), true));
  EXPECT_FALSE(IsTypedCharacter(CharacterKey(253), true)) << "ignored from the keyboard";
  EXPECT_TRUE(IsTypedCharacter(CharacterKey(253), false)) << "entered from redirected input";
  EXPECT_FALSE(IsTypedCharacter(CharacterKey(13), false));
  EXPECT_FALSE(IsTypedCharacter(CharacterKey(9), true)) << "Tab is placed as a group of its own";
  EXPECT_FALSE(IsTypedCharacter(Key{KeyName::kAltLetter, 'a'}, true));
}

// Keys typed in bursts: the keys of one burst are waiting together; between bursts the source waits, and
// the display must then have been brought up to date. Each wait notes the cursor mark shown: 'o' for
// overwrite, 'i' for insert, '-' for none.

}  // namespace
