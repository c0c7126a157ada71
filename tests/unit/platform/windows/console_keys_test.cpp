// Tests of the console's key records as PC keys: records as the console gives them for US, German, French
// and Polish layouts (AltGr, dead keys, the numeric keypad), Ctrl and Alt with keys, and characters that
// are glyphs of control codes or have no code page 437 code at all.
#include "platform/windows/console_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds console key records by hand and checks which PC key KeyOfRecord makes of each. Both the
// result and the expected key pass through the same wording, so a comparison is one of strings and
// a failure reads as words. The layout tests judge records singly, while the last test runs whole
// keystrokes through Typed and compares everything they type. Throughout, the character in a
// record, its virtual key and its modifier flags may point to different keys, and the tables fix
// which of them wins.
constexpr DWORD kShift = SHIFT_PRESSED;
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED;
// AltGr as Windows reports it: left Ctrl and right Alt.
constexpr DWORD kAltGr = LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED;

// A key-down record (or a key-up one, down false).
KEY_EVENT_RECORD Record(WORD virtual_key, wchar_t character, DWORD state = 0, bool down = true) {
  // The braces zero the whole record, so the scan code, which is not set here, is 0 in all the
  // tests.
  KEY_EVENT_RECORD record{};
  record.bKeyDown = down ? TRUE : FALSE;
  record.wRepeatCount = 1;
  record.wVirtualKeyCode = virtual_key;
  record.uChar.UnicodeChar = character;
  record.dwControlKeyState = state;
  return record;
}

// A key in words, for the tables and their failure messages.
std::string Shown(std::optional<Key> key) {
  // A plain a reads "code 97". Other keys give the number of their name and then their code, so
  // Alt with x and Alt with X differ in the last number, 120 against 88.
  if (!key) return "no key";
  if (key->name == KeyName::kCharacter) return "code " + std::to_string(key->code);
  return "key " + std::to_string(static_cast<int>(key->name)) + " " + std::to_string(key->code);
}
std::string Code(uint8_t code) { return Shown(CharacterKey(code)); }
// The code carries the detail some keys need: the number of a function key, or the character typed
// with Alt. It stays 0 for the rest.
std::string Named(KeyName name, uint8_t code = 0) { return Shown(Key{name, code}); }
const std::string kNoKey = Shown(std::nullopt);

struct Case {
  // The name goes into the failure trace, and the key is the wording given by Code, Named or
  // kNoKey.
  const char* name;
  KEY_EVENT_RECORD record;
  std::string key;
};

void ExpectKeys(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The trace names the table row, and as EXPECT does not stop the loop, one run reports all the
    // wrong rows.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Shown(KeyOfRecord(c.record)), c.key);
  }
}

// Where a record lacks its character, the virtual key has to supply it: Ctrl-U without one is 'U'
// & 0x1F = 0x55 & 0x1F = 21, the same code as with it. Backspace goes by its virtual key, so it
// gives 8 even when Ctrl turns the character into 0x7F. Enter goes by its character: 13 alone and
// 10 with Ctrl.
TEST(KeyRecords, UsLayout) {
  // Alt with a letter carries the character if there is one, else the virtual key, hence x in one
  // row and X in the next. Right Alt counts as AltGr only together with left Ctrl; alone it acts
  // as Alt. Modifiers pressed alone and keys let go give no key, so a keystroke counts once, at
  // its press.
  ExpectKeys({
      {"a letter", Record('A', L'a'), Code('a')},
      {"Shift with a letter", Record('A', L'A', kShift), Code('A')},
      {"Shift with 2", Record('2', L'@', kShift), Code('@')},
      {"Enter", Record(VK_RETURN, L'\r'), Code(13)},
      {"Ctrl-Enter", Record(VK_RETURN, L'\n', kCtrl), Code(10)},
      {"Backspace", Record(VK_BACK, L'\b'), Code(8)},
      {"Ctrl-Backspace", Record(VK_BACK, 0x7F, kCtrl), Code(8)},
      {"Tab", Record(VK_TAB, L'\t'), Code(9)},
      {"Shift-Tab", Record(VK_TAB, L'\t', kShift), Named(KeyName::kShiftTab)},
      {"Esc", Record(VK_ESCAPE, 0x1B), Code(27)},
      {"Esc without a character, as wine gives it", Record(VK_ESCAPE, 0), Code(27)},
      {"Ctrl-C", Record('C', 0x03, kCtrl), Code(3)},
      {"Ctrl-T with the right Ctrl", Record('T', 0x14, RIGHT_CTRL_PRESSED), Code(20)},
      {"Ctrl-U without its character", Record('U', 0, kCtrl), Code(21)},
      {"Ctrl-[", Record(VK_OEM_4, 0x1B, kCtrl), Code(27)},
      {"Ctrl-2", Record('2', 0, kCtrl), Named(KeyName::kCtrl2)},
      {"Ctrl-Break", Record(VK_CANCEL, 0x03, kCtrl), Named(KeyName::kBreak)},
      {"Alt with a letter", Record('X', L'x', kAlt), Named(KeyName::kAltLetter, 'x')},
      {"Alt with a letter, no character", Record('X', 0, kAlt), Named(KeyName::kAltLetter, 'X')},
      {"right Alt without AltGr", Record('X', L'x', RIGHT_ALT_PRESSED), Named(KeyName::kAltLetter, 'x')},
      {"Alt with a digit", Record('5', L'5', kAlt), Named(KeyName::kAltDigit, '5')},
      {"Alt with Enter", Record(VK_RETURN, L'\r', kAlt), Named(KeyName::kOther)},
      {"Alt alone", Record(VK_MENU, 0, kAlt), kNoKey},
      {"Shift alone", Record(VK_SHIFT, 0, kShift), kNoKey},
      {"Ctrl alone", Record(VK_CONTROL, 0, kCtrl), kNoKey},
      {"a key let go", Record('A', L'a', 0, false), kNoKey},
      {"F1", Record(VK_F1, 0), Named(KeyName::kFunction, 1)},
      {"Shift-F2", Record(VK_F2, 0, kShift), Named(KeyName::kModifiedFunction, 2)},
      {"Left", Record(VK_LEFT, 0, ENHANCED_KEY), Named(KeyName::kLeft)},
      {"Ctrl-Left", Record(VK_LEFT, 0, kCtrl | ENHANCED_KEY), Named(KeyName::kCtrlLeft)},
      {"Ctrl-End", Record(VK_END, 0, kCtrl | ENHANCED_KEY), Named(KeyName::kCtrlEnd)},
      {"Alt-Left", Record(VK_LEFT, 0, kAlt | ENHANCED_KEY), Named(KeyName::kOther)},
  });
}

// NumLock off: the keypad's keys are the editing keys (and 5 is no key); on: they type digits.
TEST(KeyRecords, NumericKeypad) {
  // The keypad's editing keys come without ENHANCED_KEY, yet give the same names as the separate
  // arrow and editing keys, which have it. The keypad's Enter does have the flag and still gives
  // 13. With NumLock on, the digit comes from the character.
  ExpectKeys({
      {"7 is Home", Record(VK_HOME, 0), Named(KeyName::kHome)},
      {"1 is End", Record(VK_END, 0), Named(KeyName::kEnd)},
      {"4 is Left", Record(VK_LEFT, 0), Named(KeyName::kLeft)},
      {"6 is Right", Record(VK_RIGHT, 0), Named(KeyName::kRight)},
      {"0 is Ins", Record(VK_INSERT, 0), Named(KeyName::kInsert)},
      {". is Del", Record(VK_DELETE, 0), Named(KeyName::kDelete)},
      {"5 is no key", Record(VK_CLEAR, 0), kNoKey},
      {"7 with NumLock on", Record(VK_NUMPAD7, L'7', NUMLOCK_ON), Code('7')},
      {". with NumLock on", Record(VK_DECIMAL, L'.', NUMLOCK_ON), Code('.')},
      {"Enter", Record(VK_RETURN, L'\r', ENHANCED_KEY), Code(13)},
  });
}

// AltGr sets a Ctrl and an Alt flag, so a record that has both and a printable character must be
// taken as that character before either flag is looked at. Q with @ gives 64, not Ctrl-Q or Alt-Q.
// With Alt alone the same key stays an Alt letter.
TEST(KeyRecords, GermanLayout) {
  // The virtual key does not tell the character: VK_OEM_4 types sharp s here and a bracket on the
  // US layout. Characters beyond ASCII are given by their code page 437 code, so a umlaut, U+00E4,
  // becomes 132.
  ExpectKeys({
      {"AltGr-Q is @", Record('Q', L'@', kAltGr), Code('@')},
      {"AltGr-E is the euro sign, which code page 437 has not", Record('E', L'\u20AC', kAltGr), kNoKey},
      {"AltGr-7 is {", Record('7', L'{', kAltGr), Code('{')},
      {"AltGr-8 is [", Record('8', L'[', kAltGr), Code('[')},
      {"AltGr-9 is ]", Record('9', L']', kAltGr), Code(']')},
      {"AltGr-0 is }", Record('0', L'}', kAltGr), Code('}')},
      {"AltGr-sharp s is a backslash", Record(VK_OEM_4, L'\\', kAltGr), Code('\\')},
      {"AltGr-+ is ~", Record(VK_OEM_PLUS, L'~', kAltGr), Code('~')},
      {"AltGr-M is the micro sign", Record('M', L'\u00B5', kAltGr), Code(230)},
      {"left Ctrl and left Alt with Q are AltGr too", Record('Q', L'@', kCtrl | kAlt), Code('@')},
      {"Shift-3 is the section sign, the glyph of code 21", Record('3', L'\u00A7', kShift), kNoKey},
      {"a umlaut", Record(VK_OEM_7, L'\u00E4'), Code(132)},
      {"o umlaut", Record(VK_OEM_3, L'\u00F6'), Code(148)},
      {"sharp s", Record(VK_OEM_4, L'\u00DF'), Code(225)},
      {"Shift-^ is the degree sign", Record(VK_OEM_5, L'\u00B0', kShift), Code(248)},
      {"Alt with a letter stays Alt", Record('Q', L'q', kAlt), Named(KeyName::kAltLetter, 'q')},
      {"Ctrl with a letter", Record('Z', 0x1A, kCtrl), Code(26)},
  });
}

// On this layout the digit keys type letters and signs unless Shift is held. The virtual key '2'
// with e acute must give 130, and '1' with Shift gives the digit, so the character decides and not
// the key.
TEST(KeyRecords, FrenchLayout) {
  ExpectKeys({
      {"e acute", Record('2', L'\u00E9'), Code(130)},
      {"e grave", Record('7', L'\u00E8'), Code(138)},
      {"c cedilla", Record('9', L'\u00E7'), Code(135)},
      {"a grave", Record('0', L'\u00E0'), Code(133)},
      {"u grave", Record(VK_OEM_3, L'\u00F9'), Code(151)},
      {"ampersand", Record('1', L'&'), Code('&')},
      {"Shift-1 is 1", Record('1', L'1', kShift), Code('1')},
      {"superscript two", Record(VK_OEM_7, L'\u00B2'), Code(253)},
      {"AltGr-0 is @", Record('0', L'@', kAltGr), Code('@')},
      {"AltGr-4 is {", Record('4', L'{', kAltGr), Code('{')},
      {"AltGr-3 is #", Record('3', L'#', kAltGr), Code('#')},
      {"Ctrl-A", Record('A', 0x01, kCtrl), Code(1)},
      {"Alt-A", Record('A', L'a', kAlt), Named(KeyName::kAltLetter, 'a')},
  });
}

// A character without a code page 437 code gives no key at all. It must neither turn into a
// similar letter nor fall back to the virtual key, which with AltGr's flags would make Ctrl-A or
// Alt-A out of a ogonek.
TEST(KeyRecords, PolishLayout) {
  ExpectKeys({
      {"AltGr-O is o acute", Record('O', L'\u00F3', kAltGr), Code(162)},
      {"AltGr-A is a ogonek, which code page 437 has not", Record('A', L'\u0105', kAltGr), kNoKey},
      {"AltGr-L is l stroke, which code page 437 has not", Record('L', L'\u0142', kAltGr), kNoKey},
  });
}

// Characters that are glyphs of control codes in code page 437, and characters it has not, however they
// were typed (a layout, Alt with the keypad, a paste): none is a key, so none acts as Ctrl-C, Esc or Enter.
TEST(KeyRecords, CharactersThatAreNoTypedCharacters) {
  // Virtual key 0 leaves the character alone to decide. U+2302 gives 127, but the control
  // character 0x7F gives nothing. Likewise 0x85 is a control character in Unicode, although 133,
  // the same number, is a grave in code page 437: the value must be looked up, not used as the
  // code. 0xD83D is the first half of a UTF-16 pair and means nothing alone.
  ExpectKeys({
      {"the section sign (21, Ctrl-U)", Record(0, L'\u00A7'), kNoKey},
      {"the heart (3, Ctrl-C)", Record(0, L'\u2665'), kNoKey},
      {"the pilcrow (20, Ctrl-T)", Record(0, L'\u00B6'), kNoKey},
      {"the note (13, Enter)", Record(0, L'\u266A'), kNoKey},
      {"the left arrow (27, Esc)", Record(0, L'\u2190'), kNoKey},
      {"the smiling face (1)", Record(0, L'\u263A'), kNoKey},
      {"the house (127) is a glyph the editor types", Record(0, L'\u2302'), Code(127)},
      {"DEL without Backspace", Record(0, 0x7F), kNoKey},
      {"a C1 control", Record(0, 0x85), kNoKey},
      {"a character beyond code page 437", Record(0, L'\u4E2D'), kNoKey},
      {"half of a character beyond 0xFFFF", Record(0, 0xD83D), kNoKey},
      {"the glyphs with a layout's key", Record('3', L'\u2665', kShift), kNoKey},
  });
}

// The codes a series of records types, in order.
std::vector<std::string> Typed(const std::vector<KEY_EVENT_RECORD>& records) {
  std::vector<std::string> keys;
  for (const KEY_EVENT_RECORD& record : records) {
    // Records that are no key drop out, so the list holds what reached the program and no trace of
    // modifiers, releases or dead keys.
    if (std::optional<Key> key = KeyOfRecord(record)) keys.push_back(Shown(key));
  }
  return keys;
}

// The records of whole keystrokes, modifiers and releases included: a dead key types nothing of its own,
// the next key types the composed character; AltGr's own presses type nothing.
TEST(KeyRecords, KeystrokesAsTheConsoleGivesThem) {
  // The records are in the order the console gives them, and the typed list is what should be left
  // of them.
  struct Stroke {
    const char* name;
    std::vector<KEY_EVENT_RECORD> records;
    std::vector<std::string> typed;
  };
  // In the first row the press of ^ has no character and is no key, and its release carries ^ but
  // is ignored as a release. The press of E brings the composed character, code 136, and its
  // release with a plain e is ignored too. One code remains of four records. Taking characters
  // from releases would type ^ and e as well.
  const Stroke kStrokes[] = {
      {"German ^ then e is e circumflex",
       {Record(VK_OEM_5, 0), Record(VK_OEM_5, L'^', 0, false), Record('E', L'\u00EA'), Record('E', L'e', 0, false)},
       {Code(136)}},
      {"German ^ then a blank is ^",
       {Record(VK_OEM_5, 0), Record(VK_OEM_5, L'^', 0, false), Record(VK_SPACE, L'^'),
        Record(VK_SPACE, L' ', 0, false)},
       {Code('^')}},
      {"German acute then e is e acute", {Record(VK_OEM_6, 0), Record('E', L'\u00E9')}, {Code(130)}},
      {"French diaeresis then i is i diaeresis",
       {Record(VK_SHIFT, 0, kShift), Record(VK_OEM_6, 0, kShift), Record(VK_SHIFT, 0, 0, false),
        Record('I', L'\u00EF')},
       {Code(139)}},
      {"German AltGr-Q is @",
       {Record(VK_CONTROL, 0, kCtrl), Record(VK_MENU, 0, kAltGr | ENHANCED_KEY), Record('Q', L'@', kAltGr),
        Record('Q', L'@', kAltGr, false), Record(VK_MENU, 0, kCtrl | ENHANCED_KEY, false),
        Record(VK_CONTROL, 0, 0, false)},
       {Code('@')}},
      {"German AltGr-E types nothing",
       {Record(VK_CONTROL, 0, kCtrl), Record(VK_MENU, 0, kAltGr | ENHANCED_KEY), Record('E', L'\u20AC', kAltGr)},
       {}},
      {"a, section sign, b, heart, c, pilcrow, d",
       {Record('A', L'a'), Record('3', L'\u00A7', kShift), Record('B', L'b'), Record(0, L'\u2665'), Record('C', L'c'),
        Record(0, L'\u00B6'), Record('D', L'd')},
       {Code('a'), Code('b'), Code('c'), Code('d')}},
  };
  for (const Stroke& stroke : kStrokes) {
    SCOPED_TRACE(stroke.name);
    // Comparing whole lists catches missing, extra and misplaced keys. An empty list means the
    // keystroke types nothing, as with the euro sign.
    EXPECT_EQ(Typed(stroke.records), stroke.typed);
  }
}

}  // namespace
