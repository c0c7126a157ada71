// Key records to PC keys: the named keys by their virtual key code and the Ctrl, Alt and Shift state, the
// typed characters by their code page 437 code.
#include "platform/windows/console_keys.h"

#include <atomic>
#include <iterator>

#include "platform/vt/cp437.h"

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

// The key of a typed character, with Alt held or not (AltGr, which is Ctrl and right Alt, types
// characters).
std::optional<Key> CharacterKeyOf(wchar_t character, DWORD state) {
  bool alt = (state & kAltKeys) != 0 && !((state & RIGHT_ALT_PRESSED) != 0 && (state & LEFT_CTRL_PRESSED) != 0);
  if (alt) {
    if ((character >= L'a' && character <= L'z') || (character >= L'A' && character <= L'Z')) {
      return Key{KeyName::kAltLetter, static_cast<uint8_t>(character)};
    }
    if ((character >= L'0' && character <= L'9') || character == L'-' || character == L'=') {
      return Key{KeyName::kAltDigit, static_cast<uint8_t>(character)};
    }
    return Named(KeyName::kOther);
  }
  if (character == 127) return CharacterKey(8);  // Ctrl-Backspace, as a terminal's DEL
  if (character >= 0xD800 && character <= 0xDFFF) return std::nullopt;  // beyond code page 437
  std::optional<uint8_t> code = Cp437FromUnicode(static_cast<char32_t>(character));
  if (!code) return std::nullopt;
  return CharacterKey(*code);
}

}  // namespace

std::optional<Key> KeyOfRecord(const KEY_EVENT_RECORD& record) {
  if (!record.bKeyDown) return std::nullopt;
  const WORD virtual_key = record.wVirtualKeyCode;
  const DWORD state = record.dwControlKeyState;
  const wchar_t character = record.uChar.UnicodeChar;
  if (std::optional<Key> named = NamedKeyOf(virtual_key, state)) return named;
  if (virtual_key >= VK_F1 && virtual_key <= VK_F12) {
    const auto number = static_cast<uint8_t>(virtual_key - VK_F1 + 1);
    bool modified = (state & (kCtrlKeys | kAltKeys | SHIFT_PRESSED)) != 0;
    return Key{modified ? KeyName::kModifiedFunction : KeyName::kFunction, number};
  }
  if (virtual_key == VK_ESCAPE) return CharacterKey(27);  // wine's console gives Esc no character
  if (virtual_key == VK_CANCEL) return Named(KeyName::kBreak);
  if (virtual_key == VK_TAB && (state & SHIFT_PRESSED) != 0) return Named(KeyName::kShiftTab);
  if (virtual_key == VK_SNAPSHOT && (state & kCtrlKeys) != 0) return Named(KeyName::kCtrlPrintScreen);
  if (character == 0 && virtual_key == '2' && (state & kCtrlKeys) != 0) return Named(KeyName::kCtrl2);
  if (character == 0) return std::nullopt;  // Shift, Ctrl, Alt alone and keys without a character
  return CharacterKeyOf(character, state);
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
