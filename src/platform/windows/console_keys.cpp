// Key records to PC keys: the named keys by their virtual key code and the Ctrl, Alt and Shift state, the
// typed characters by their code page 437 code when it is no control code.
#include "platform/windows/console_keys.h"

#include <atomic>
#include <iterator>

#include "platform/shared/vt/cp437.h"

namespace {

constexpr Key Named(KeyName name) { return Key{name, 0}; }

// Keys named by their virtual key code, and their Ctrl form where the PC has one.
struct NamedKey {
  WORD virtual_key;
  KeyName key;
  KeyName with_ctrl;
};
constexpr NamedKey kNamedKeys[] = {
    {VK_UP, KeyName::kUp, KeyName::kOther},         {VK_DOWN, KeyName::kDown, KeyName::kOther},
    {VK_LEFT, KeyName::kLeft, KeyName::kCtrlLeft},  {VK_RIGHT, KeyName::kRight, KeyName::kCtrlRight},
    {VK_HOME, KeyName::kHome, KeyName::kCtrlHome},  {VK_END, KeyName::kEnd, KeyName::kCtrlEnd},
    {VK_PRIOR, KeyName::kPageUp, KeyName::kCtrlPageUp}, {VK_NEXT, KeyName::kPageDown, KeyName::kCtrlPageDown},
    {VK_INSERT, KeyName::kInsert, KeyName::kOther}, {VK_DELETE, KeyName::kDelete, KeyName::kOther},
};

constexpr DWORD kCtrlKeys = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
constexpr DWORD kAltKeys = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;

// Ctrl-C and Ctrl-Break that reached the control handler, not yet taken as keys.
std::atomic<int> pending_ctrl_c{0};
std::atomic<int> pending_ctrl_break{0};

// The key of a named key with the modifiers held: Shift leaves it as it is, Ctrl gives its Ctrl form,
// Alt gives no key.
std::optional<Key> NamedKeyOf(WORD virtual_key, DWORD state) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.virtual_key != virtual_key) continue;
    if ((state & kAltKeys) != 0) return Named(KeyName::kOther);
    return Named((state & kCtrlKeys) != 0 ? named.with_ctrl : named.key);
  }
  return std::nullopt;
}

// Shift, Ctrl, Alt, the Windows keys and the lock keys: pressed alone they are no key.
bool IsModifierKey(WORD virtual_key) {
  switch (virtual_key) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_LSHIFT: case VK_RSHIFT: case VK_LCONTROL:
    case VK_RCONTROL: case VK_LMENU: case VK_RMENU: case VK_LWIN: case VK_RWIN: case VK_CAPITAL:
    case VK_NUMLOCK: case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

// The Alt key of the PC with a letter, a digit, - or =, by the record's character or else by its virtual
// key (a console may leave the character out while Alt is held); any other key with Alt is no key of the
// PC's and is ignored.
Key AltKeyOf(WORD virtual_key, wchar_t character) {
  if ((character >= L'a' && character <= L'z') || (character >= L'A' && character <= L'Z')) {
    return Key{KeyName::kAltLetter, static_cast<uint8_t>(character)};
  }
  if ((character >= L'0' && character <= L'9') || character == L'-' || character == L'=') {
    return Key{KeyName::kAltDigit, static_cast<uint8_t>(character)};
  }
  if (character == 0 && virtual_key >= 'A' && virtual_key <= 'Z') {
    return Key{KeyName::kAltLetter, static_cast<uint8_t>(virtual_key)};
  }
  if (character == 0 && virtual_key >= '0' && virtual_key <= '9') {
    return Key{KeyName::kAltDigit, static_cast<uint8_t>(virtual_key)};
  }
  return Named(KeyName::kOther);
}

// The key of the record's character: a control character (U+0001 to U+001F) is the control key the console
// made of Ctrl with a key; any other character types only when it is printable and code page 437 has it
// as a glyph that is no control code. A glyph whose code is a control code (the heart of code 3, the
// paragraph sign of code 20, the note of code 13) is dropped, as the terminal key decoder drops it, so a
// typed symbol never acts as a key.
std::optional<Key> CharacterKeyOf(wchar_t character) {
  if (character >= 1 && character < 32) return CharacterKey(static_cast<uint8_t>(character));
  if (character == 0 || character == 127 || (character >= 0x80 && character < 0xA0)) return std::nullopt;
  if (character >= 0xD800 && character <= 0xDFFF) return std::nullopt;  // half of a character beyond 0xFFFF
  std::optional<uint8_t> code = Cp437FromUnicode(static_cast<char32_t>(character));
  if (!code || *code < 32) return std::nullopt;
  return CharacterKey(*code);
}

}  // namespace

// The key by the virtual key and the Ctrl, Alt and Shift state first (the named keys, the function keys,
// Esc, Enter, Tab, Backspace, Ctrl with a letter, Alt with a letter or digit), then by the character.
// Ctrl and Alt together are AltGr (Windows reports right Alt on a keyboard with AltGr as left Ctrl and
// right Alt, and takes Ctrl+Alt for AltGr): with a character they type it. A dead key's own record carries
// no character and types nothing; the next key's record carries the composed character.
std::optional<Key> KeyOfRecord(const KEY_EVENT_RECORD& record) {
  if (!record.bKeyDown) return std::nullopt;
  const WORD virtual_key = record.wVirtualKeyCode;
  const DWORD state = record.dwControlKeyState;
  const wchar_t character = record.uChar.UnicodeChar;
  const bool ctrl = (state & kCtrlKeys) != 0;
  const bool alt = (state & kAltKeys) != 0;
  if (std::optional<Key> named = NamedKeyOf(virtual_key, state)) return named;
  if (virtual_key >= VK_F1 && virtual_key <= VK_F12) {
    const auto number = static_cast<uint8_t>(virtual_key - VK_F1 + 1);
    bool modified = (state & (kCtrlKeys | kAltKeys | SHIFT_PRESSED)) != 0;
    return Key{modified ? KeyName::kModifiedFunction : KeyName::kFunction, number};
  }
  if (IsModifierKey(virtual_key)) return std::nullopt;
  if (alt && !ctrl) return AltKeyOf(virtual_key, character);
  switch (virtual_key) {
    case VK_ESCAPE: return CharacterKey(27);  // wine's console gives Esc no character
    case VK_CANCEL: return Named(KeyName::kBreak);
    case VK_RETURN: return CharacterKey(ctrl ? 10 : 13);
    case VK_BACK: return CharacterKey(8);  // Ctrl-Backspace too, as a terminal's DEL
    case VK_TAB: return (state & SHIFT_PRESSED) != 0 ? Named(KeyName::kShiftTab) : CharacterKey(9);
    case VK_SNAPSHOT: return ctrl ? std::optional<Key>(Named(KeyName::kCtrlPrintScreen)) : std::nullopt;
    default: break;
  }
  if (ctrl && !alt && virtual_key >= 'A' && virtual_key <= 'Z') {
    return CharacterKey(static_cast<uint8_t>(virtual_key - 'A' + 1));
  }
  if (ctrl && !alt && character == 0 && virtual_key == '2') return Named(KeyName::kCtrl2);
  return CharacterKeyOf(character);  // a key without a character gives none
}

void NoteConsoleBreak(bool ctrl_break) { (ctrl_break ? pending_ctrl_break : pending_ctrl_c).fetch_add(1); }

bool ConsoleBreakPending() { return pending_ctrl_c.load() != 0 || pending_ctrl_break.load() != 0; }

// The breaks of the control handler come as the keys they are: Ctrl-C is the character 3.
void ConsoleKeys::TakeBreaks() {
  for (int count = pending_ctrl_c.exchange(0); count > 0; --count) keys_.push_back(CharacterKey(3));
  for (int count = pending_ctrl_break.exchange(0); count > 0; --count) keys_.push_back(Named(KeyName::kBreak));
}

void ConsoleKeys::TakeRecords(DWORD timeout_ms) {
  HANDLE waits[2] = {input_, breaks_};
  DWORD ready = WaitForMultipleObjects(2, waits, FALSE, timeout_ms);
  TakeBreaks();
  if (ready == WAIT_FAILED) {
    ended_ = true;  // the console has gone
    return;
  }
  DWORD count = 0;
  if (!GetNumberOfConsoleInputEvents(input_, &count)) {
    ended_ = true;
    return;
  }
  INPUT_RECORD records[64];
  while (count > 0) {
    DWORD got = 0;
    if (!ReadConsoleInputW(input_, records, static_cast<DWORD>(std::size(records)), &got) || got == 0) return;
    count = got >= count ? 0 : count - got;
    for (DWORD i = 0; i < got; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) ReportResize();
      if (record.EventType != KEY_EVENT) continue;
      if (std::optional<Key> key = KeyOfRecord(record.Event.KeyEvent)) {
        for (WORD repeat = std::max<WORD>(record.Event.KeyEvent.wRepeatCount, 1); repeat > 0; --repeat) {
          keys_.push_back(*key);
        }
      }
    }
  }
}

// Tells the resize handler the size of the display's window.
void ConsoleKeys::ReportResize() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!on_resize_ || display_ == nullptr || !GetConsoleScreenBufferInfo(display_, &info)) return;
  on_resize_(info.srWindow.Bottom - info.srWindow.Top + 1, info.srWindow.Right - info.srWindow.Left + 1);
}

bool ConsoleKeys::KeyWaiting() {
  if (keys_.empty() && !ended_) TakeRecords(0);
  return !keys_.empty() || ended_;
}

Key ConsoleKeys::ReadKey() {
  while (keys_.empty()) {
    if (ended_) return Key{KeyName::kEndOfInput, 0};
    TakeRecords(INFINITE);
  }
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void ConsoleKeys::DiscardTypeAhead() {
  FlushConsoleInputBuffer(input_);
  keys_.clear();
}
