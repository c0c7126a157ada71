// Decoding of terminal keyboard bytes into PC keys: the tables of the terminals' key sequences, the
// terminal's replies that come among them, and the decoder that walks the bytes held, one key at a time.
#include "platform/vt/key_decoder.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/vt/cp437.h"

namespace {

constexpr uint8_t kEscByte = 0x1b;

constexpr Key Named(KeyName name) { return Key{name, 0}; }
constexpr Key Function(uint8_t number) { return Key{KeyName::kFunction, number}; }
constexpr Key ModifiedFunction(uint8_t number) { return Key{KeyName::kModifiedFunction, number}; }
constexpr Key kOtherKey = Named(KeyName::kOther);
constexpr Key kEscKey = CharacterKey(27);

// Modifier parameters as xterm numbers them: 1 + the sum of these bits.
constexpr int kShiftBit = 1;
constexpr int kAltBit = 2;
constexpr int kCtrlBit = 4;
constexpr int kMetaBit = 8;
constexpr int kNoModifier = 1;
constexpr int kShift = 1 + kShiftBit;
constexpr int kCtrl = 1 + kCtrlBit;
constexpr int kCtrlShift = 1 + kCtrlBit + kShiftBit;

// A key named by the final byte of a sequence, with the modifier that final implies.
struct FinalKey {
  char final_byte;
  Key key;
  int modifier = kNoModifier;
};

// CSI finals: cursor keys, Home, End, keypad 5, F1-F4 (xterm, VT220, screen, tmux; modifiers as parameters),
// Shift-Tab, and rxvt's Shift with the cursor keys.
constexpr FinalKey kCsiFinals[] = {
    {'A', Named(KeyName::kUp)},   {'B', Named(KeyName::kDown)},  {'C', Named(KeyName::kRight)},
    {'D', Named(KeyName::kLeft)}, {'H', Named(KeyName::kHome)},  {'F', Named(KeyName::kEnd)},
    {'E', kOtherKey},             {'G', kOtherKey},
    {'P', Function(1)},           {'Q', Function(2)},            {'R', Function(3)},
    {'S', Function(4)},           {'Z', Named(KeyName::kShiftTab)},
    {'a', Named(KeyName::kUp), kShift},    {'b', Named(KeyName::kDown), kShift},
    {'c', Named(KeyName::kRight), kShift}, {'d', Named(KeyName::kLeft), kShift},
};

// SS3 finals: cursor keys in application mode, Home, End, F1-F4, rxvt's Ctrl with the cursor keys, and
// the keypad in application mode.
constexpr FinalKey kSs3Finals[] = {
    {'A', Named(KeyName::kUp)},   {'B', Named(KeyName::kDown)}, {'C', Named(KeyName::kRight)},
    {'D', Named(KeyName::kLeft)}, {'H', Named(KeyName::kHome)}, {'F', Named(KeyName::kEnd)},
    {'E', kOtherKey},
    {'P', Function(1)},           {'Q', Function(2)},           {'R', Function(3)},
    {'S', Function(4)},
    {'a', Named(KeyName::kUp), kCtrl},    {'b', Named(KeyName::kDown), kCtrl},
    {'c', Named(KeyName::kRight), kCtrl}, {'d', Named(KeyName::kLeft), kCtrl},
    {'M', CharacterKey(13)},  {'X', CharacterKey('=')}, {'j', CharacterKey('*')}, {'k', CharacterKey('+')},
    {'l', CharacterKey(',')}, {'m', CharacterKey('-')}, {'n', CharacterKey('.')}, {'o', CharacterKey('/')},
    {'p', CharacterKey('0')}, {'q', CharacterKey('1')}, {'r', CharacterKey('2')}, {'s', CharacterKey('3')},
    {'t', CharacterKey('4')}, {'u', CharacterKey('5')}, {'v', CharacterKey('6')}, {'w', CharacterKey('7')},
    {'x', CharacterKey('8')}, {'y', CharacterKey('9')},
};

// The Linux console's F1 to F5: CSI [ A to CSI [ E.
constexpr FinalKey kLinuxConsoleFinals[] = {
    {'A', Function(1)}, {'B', Function(2)}, {'C', Function(3)}, {'D', Function(4)}, {'E', Function(5)},
};

// VT220 numbered keys, CSI n ~; rxvt and the Linux console send Shift-F3 to Shift-F10 as 25 to 34.
struct NumberedKey {
  int number;
  Key key;
};
constexpr NumberedKey kNumberedKeys[] = {
    {1, Named(KeyName::kHome)},     {2, Named(KeyName::kInsert)},   {3, Named(KeyName::kDelete)},
    {4, Named(KeyName::kEnd)},      {5, Named(KeyName::kPageUp)},   {6, Named(KeyName::kPageDown)},
    {7, Named(KeyName::kHome)},     {8, Named(KeyName::kEnd)},
    {11, Function(1)},  {12, Function(2)},  {13, Function(3)},  {14, Function(4)},  {15, Function(5)},
    {17, Function(6)},  {18, Function(7)},  {19, Function(8)},  {20, Function(9)},  {21, Function(10)},
    {23, Function(11)}, {24, Function(12)},
    {25, ModifiedFunction(3)}, {26, ModifiedFunction(4)}, {28, ModifiedFunction(5)}, {29, ModifiedFunction(6)},
    {31, ModifiedFunction(7)}, {32, ModifiedFunction(8)}, {33, ModifiedFunction(9)}, {34, ModifiedFunction(10)},
};

// Endings of numbered keys: xterm's '~' (modifier in the second parameter) and rxvt's modifier finals.
struct NumberedEnding {
  char final_byte;
  int modifier;  // 0: taken from the second parameter
};
constexpr NumberedEnding kNumberedEndings[] = {{'~', 0}, {'^', kCtrl}, {'$', kShift}, {'@', kCtrlShift}};

// The keys that have a Ctrl form among the PC keys.
struct CtrlForm {
  KeyName key;
  KeyName with_ctrl;
};
constexpr CtrlForm kCtrlForms[] = {
    {KeyName::kLeft, KeyName::kCtrlLeft}, {KeyName::kRight, KeyName::kCtrlRight},
    {KeyName::kHome, KeyName::kCtrlHome}, {KeyName::kEnd, KeyName::kCtrlEnd},
    {KeyName::kPageUp, KeyName::kCtrlPageUp}, {KeyName::kPageDown, KeyName::kCtrlPageDown},
};

// The entry of a final byte in a table, or nullptr.
template <typename Table>
const FinalKey* FindFinal(const Table& table, uint8_t final_byte) {
  auto it = std::find_if(std::begin(table), std::end(table),
                         [&](const FinalKey& entry) { return static_cast<uint8_t>(entry.final_byte) == final_byte; });
  return it == std::end(table) ? nullptr : &*it;
}

// The numeric parameters of a sequence: up to two, each capped at 9999.
struct Parameters {
  int count = 0;
  int values[2] = {0, 0};
  bool valid = true;
};

// Reads parameters made of digits and ';'; anything else (private markers, sub-parameters) is not a key.
Parameters ParseParameters(std::string_view text) {
  Parameters parameters;
  if (text.empty()) return parameters;
  int value = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ';') {
      if (parameters.count < 2) parameters.values[parameters.count] = value;
      ++parameters.count;
      value = 0;
    } else if (text[i] >= '0' && text[i] <= '9') {
      value = std::min(value * 10 + (text[i] - '0'), 9999);
    } else {
      parameters.valid = false;
    }
  }
  if (parameters.count > 2) parameters.valid = false;
  return parameters;
}

// The modifier of a cursor or function key sequence: the second parameter (CSI 1;5D), or a lone first
// parameter above 1 (the older CSI 5D).
int ModifierOf(const Parameters& parameters) {
  if (parameters.count >= 2) return parameters.values[1];
  if (parameters.count == 1 && parameters.values[0] > 1) return parameters.values[0];
  return kNoModifier;
}

// The PC key of a key pressed with modifiers: Shift alone leaves it as it is, Ctrl gives its Ctrl form
// where the PC has one, any modifier with a function key is a modified function key, the rest is no key.
Key ApplyModifier(Key base, int modifier) {
  int bits = modifier > kNoModifier ? (modifier - 1) & 0xF : 0;
  if (bits == 0) return base;
  if (base.name == KeyName::kFunction) return ModifiedFunction(base.code);
  if (base.name == KeyName::kModifiedFunction) return base;
  if ((bits & (kAltBit | kMetaBit)) != 0) return kOtherKey;
  if ((bits & kCtrlBit) != 0) {
    for (const CtrlForm& form : kCtrlForms) {
      if (form.key == base.name) return Named(form.with_ctrl);
    }
    return kOtherKey;
  }
  return base;
}

// The PC key of Alt with a key: Alt with a letter, with a digit, '-' or '=', with a function key.
Key WithAlt(Key key) {
  if (key.name == KeyName::kFunction || key.name == KeyName::kModifiedFunction) return ModifiedFunction(key.code);
  if (key.name != KeyName::kCharacter) return kOtherKey;
  uint8_t c = key.code;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return Key{KeyName::kAltLetter, c};
  if ((c >= '0' && c <= '9') || c == '-' || c == '=') return Key{KeyName::kAltDigit, c};
  return kOtherKey;
}

// The key of a finished control sequence: its parameter bytes and its final byte.
Key ControlSequenceKey(std::string_view parameter_bytes, uint8_t final_byte) {
  Parameters parameters = ParseParameters(parameter_bytes);
  if (!parameters.valid) return kOtherKey;
  for (const NumberedEnding& ending : kNumberedEndings) {
    if (static_cast<uint8_t>(ending.final_byte) != final_byte) continue;
    if (parameters.count == 0) return kOtherKey;
    auto it = std::find_if(std::begin(kNumberedKeys), std::end(kNumberedKeys),
                           [&](const NumberedKey& entry) { return entry.number == parameters.values[0]; });
    if (it == std::end(kNumberedKeys)) return kOtherKey;
    int modifier = ending.modifier != 0 ? ending.modifier
                                        : (parameters.count >= 2 ? parameters.values[1] : kNoModifier);
    return ApplyModifier(it->key, modifier);
  }
  const FinalKey* entry = FindFinal(kCsiFinals, final_byte);
  if (entry == nullptr) return kOtherKey;
  return ApplyModifier(entry->key, entry->modifier != kNoModifier ? entry->modifier : ModifierOf(parameters));
}

// A byte that breaks off an escape sequence: a control byte, DEL, or a byte above 127.
bool BreaksSequence(uint8_t c) { return c < 0x20 || c >= 0x7F; }

// The cursor style that the payload of a device control string reports: "1$r", the DECSCUSR parameter
// (one or two digits) and " q", as the terminal answers ESC P $ q SP q ESC \; nothing for any other.
std::optional<int> CursorStyleOf(std::string_view payload) {
  constexpr std::string_view kValid = "1$r";
  constexpr std::string_view kFinal = " q";
  if (payload.size() < kValid.size() + kFinal.size()) return std::nullopt;
  if (!payload.starts_with(kValid) || !payload.ends_with(kFinal)) return std::nullopt;
  std::string_view digits = payload.substr(kValid.size(), payload.size() - kValid.size() - kFinal.size());
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  int style = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    style = style * 10 + (c - '0');
  }
  return style;
}

// The key of a single byte that starts no sequence.
Key SingleByteKey(uint8_t b) {
  if (b == 0) return Named(KeyName::kCtrl2);
  if (b == 127) return CharacterKey(8);  // Backspace
  return CharacterKey(b);
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, int64_t now_ms) {
  if (bytes.empty()) return;
  if ((!held_.empty() || skipping_ != Skipping::kNone) && now_ms - last_input_ms_ >= kEscTimeoutMs) DrainAll();
  held_.append(bytes);
  last_input_ms_ = now_ms;
}

std::optional<Key> KeyDecoder::Next(int64_t now_ms) {
  if (!ready_.empty()) {
    Key key = ready_.front();
    ready_.pop_front();
    return key;
  }
  bool timed_out = (!held_.empty() || skipping_ != Skipping::kNone) && now_ms - last_input_ms_ >= kEscTimeoutMs;
  return DecodeHeld(timed_out);
}

void KeyDecoder::Flush() { DrainAll(); }

void KeyDecoder::Reset() {
  held_.clear();
  ready_.clear();
  skipping_ = Skipping::kNone;
}

std::optional<int> KeyDecoder::TakeCursorStyle() { return std::exchange(cursor_style_, std::nullopt); }

// Decodes every byte held, ending an unfinished key at the end, into the keys ready to be taken.
void KeyDecoder::DrainAll() {
  while (std::optional<Key> key = DecodeHeld(true)) ready_.push_back(*key);
  skipping_ = Skipping::kNone;
}

// Takes the next key out of the bytes held; time_out ends an unfinished key instead of waiting for more.
std::optional<Key> KeyDecoder::DecodeHeld(bool time_out) {
  while (true) {
    if (skipping_ != Skipping::kNone && !SkipDropped()) {
      if (time_out) skipping_ = Skipping::kNone;
      return std::nullopt;
    }
    if (held_.empty()) return std::nullopt;
    Step step = DecodeOne(held_);
    if (step.outcome == Outcome::kUnfinished) {
      if (!time_out) return std::nullopt;
      step = EndUnfinished(held_);
    }
    held_.erase(0, step.length);
    if (step.outcome == Outcome::kStringTooLong) {
      skipping_ = Skipping::kString;  // a reply is no key: nothing of it comes out
      continue;
    }
    if (step.outcome == Outcome::kTooLong) {
      skipping_ = Skipping::kSequence;
      return kOtherKey;
    }
    if (step.outcome == Outcome::kCursorStyle) cursor_style_ = step.cursor_style;
    if (step.outcome == Outcome::kKey) return step.key;
  }
}

// Drops the rest of a sequence that grew too long, up to and with its final byte, or the rest of a string
// that grew too long, up to its end; true when it has ended (a final byte, or a byte that breaks it off
// and is kept: the ESC of a string's terminator ESC \ is such a byte).
bool KeyDecoder::SkipDropped() {
  size_t i = 0;
  while (i < held_.size()) {
    uint8_t c = static_cast<uint8_t>(held_[i]);
    if (BreaksSequence(c)) {
      skipping_ = Skipping::kNone;
      break;
    }
    ++i;
    if (skipping_ == Skipping::kSequence && (c >= 0x40 || c == '$')) {
      skipping_ = Skipping::kNone;
      break;
    }
  }
  held_.erase(0, i);
  return skipping_ == Skipping::kNone;
}

// The first key of bytes.
KeyDecoder::Step KeyDecoder::DecodeOne(std::string_view bytes) const {
  uint8_t b = static_cast<uint8_t>(bytes[0]);
  if (b == kEscByte) return DecodeEscape(bytes);
  if (b >= 0x80 && utf8_) return DecodeUtf8(bytes);
  return Step{Outcome::kKey, SingleByteKey(b), 1};
}

// A key that starts with ESC: a control sequence, an SS3 sequence, a device control string (the terminal's
// reply), Alt with a key, or Esc itself.
KeyDecoder::Step KeyDecoder::DecodeEscape(std::string_view bytes) const {
  if (bytes.size() < 2) return Step{Outcome::kUnfinished};
  uint8_t c = static_cast<uint8_t>(bytes[1]);
  if (c == '[') return DecodeControlSequence(bytes, 2);
  if (c == 'O') return DecodeSs3(bytes, 2);
  if (c == 'P') return DecodeControlString(bytes, 2);
  if (c == kEscByte) {
    // ESC ESC [ ... and ESC ESC O ...: Alt with a cursor or function key (rxvt); otherwise Esc, and the
    // second ESC starts a key of its own.
    if (bytes.size() < 3) return Step{Outcome::kUnfinished};
    if (bytes[2] != '[' && bytes[2] != 'O') return Step{Outcome::kKey, kEscKey, 1};
    Step inner = bytes[2] == '[' ? DecodeControlSequence(bytes, 3) : DecodeSs3(bytes, 3);
    if (inner.outcome == Outcome::kKey) inner.key = WithAlt(inner.key);
    return inner;
  }
  if (c == 3) return Step{Outcome::kKey, kEscKey, 1};  // Ctrl-C right after Esc is still the break
  if (BreaksSequence(c) && c < 0x80) return Step{Outcome::kKey, kOtherKey, 2};  // Alt with Enter, Tab, ...
  if (c >= 0x80) {
    if (!utf8_) return Step{Outcome::kKey, kOtherKey, 2};
    Step inner = DecodeUtf8(bytes.substr(1));
    if (inner.outcome == Outcome::kUnfinished) return inner;
    return Step{Outcome::kKey, kOtherKey, 1 + inner.length};
  }
  return Step{Outcome::kKey, WithAlt(CharacterKey(c)), 2};
}

// A control sequence ESC [ (or ESC ESC [) whose parameters begin at start.
KeyDecoder::Step KeyDecoder::DecodeControlSequence(std::string_view bytes, size_t start) const {
  if (bytes.size() <= start) return Step{Outcome::kUnfinished};
  if (bytes[start] == '[') {  // the Linux console's F1 to F5
    if (bytes.size() <= start + 1) return Step{Outcome::kUnfinished};
    uint8_t c = static_cast<uint8_t>(bytes[start + 1]);
    if (BreaksSequence(c)) return Step{Outcome::kKey, kOtherKey, start + 1};
    const FinalKey* entry = FindFinal(kLinuxConsoleFinals, c);
    return Step{Outcome::kKey, entry != nullptr ? entry->key : kOtherKey, start + 2};
  }
  for (size_t i = start; i < bytes.size(); ++i) {
    if (i >= kMaxSequenceLength) return Step{Outcome::kTooLong, kOtherKey, i};
    uint8_t c = static_cast<uint8_t>(bytes[i]);
    if (BreaksSequence(c)) return Step{Outcome::kKey, kOtherKey, i};
    // '$' is a final byte in rxvt's Shift sequences (CSI 3 $).
    if (c >= 0x40 || c == '$') {
      return Step{Outcome::kKey, ControlSequenceKey(bytes.substr(start, i - start), c), i + 1};
    }
  }
  if (bytes.size() >= kMaxSequenceLength) return Step{Outcome::kTooLong, kOtherKey, bytes.size()};
  return Step{Outcome::kUnfinished};
}

// An SS3 sequence ESC O (or ESC ESC O), with optional modifier parameters, whose bytes begin at start.
KeyDecoder::Step KeyDecoder::DecodeSs3(std::string_view bytes, size_t start) const {
  for (size_t i = start; i < bytes.size(); ++i) {
    if (i >= kMaxSequenceLength) return Step{Outcome::kTooLong, kOtherKey, i};
    uint8_t c = static_cast<uint8_t>(bytes[i]);
    if ((c >= '0' && c <= '9') || c == ';') continue;
    if (BreaksSequence(c)) {
      // ESC O and then a control byte: Alt with O, and the control byte is a key of its own.
      Key key = i == start ? Key{KeyName::kAltLetter, 'O'} : kOtherKey;
      return Step{Outcome::kKey, key, i};
    }
    const FinalKey* entry = FindFinal(kSs3Finals, c);
    if (entry == nullptr) return Step{Outcome::kKey, kOtherKey, i + 1};
    int modifier = entry->modifier != kNoModifier ? entry->modifier
                                                  : ModifierOf(ParseParameters(bytes.substr(start, i - start)));
    return Step{Outcome::kKey, ApplyModifier(entry->key, modifier), i + 1};
  }
  if (bytes.size() >= kMaxSequenceLength) return Step{Outcome::kTooLong, kOtherKey, bytes.size()};
  return Step{Outcome::kUnfinished};
}

// A device control string ESC P ... ESC \ whose payload begins at start: a reply of the terminal, never a
// key; the reply to the cursor style query tells the style. Broken off by a control byte, or by an ESC
// that a backslash does not follow, it is dropped and that byte is kept. A reply's payload begins with a
// parameter byte (a digit); ESC P followed by anything else, or by nothing within the Esc time (see
// EndUnfinished), is Alt with P, and what follows is a key of its own.
KeyDecoder::Step KeyDecoder::DecodeControlString(std::string_view bytes, size_t start) const {
  for (size_t i = start; i < bytes.size(); ++i) {
    if (i >= kMaxSequenceLength) return Step{Outcome::kStringTooLong, kOtherKey, i};
    uint8_t c = static_cast<uint8_t>(bytes[i]);
    if (i == start && (c < 0x30 || c > 0x3F)) return Step{Outcome::kKey, Key{KeyName::kAltLetter, 'P'}, start};
    if (c == kEscByte) {
      if (i + 1 == bytes.size()) {
        // The terminator may be on its way; a string that has grown too long keeps only its ESC.
        if (bytes.size() >= kMaxSequenceLength) return Step{Outcome::kStringTooLong, kOtherKey, i};
        return Step{Outcome::kUnfinished};
      }
      if (bytes[i + 1] != '\\') return Step{Outcome::kDropped, kOtherKey, i};
      std::optional<int> style = CursorStyleOf(bytes.substr(start, i - start));
      if (!style) return Step{Outcome::kDropped, kOtherKey, i + 2};
      return Step{Outcome::kCursorStyle, kOtherKey, i + 2, *style};
    }
    if (BreaksSequence(c)) return Step{Outcome::kDropped, kOtherKey, i};
  }
  if (bytes.size() >= kMaxSequenceLength) return Step{Outcome::kStringTooLong, kOtherKey, bytes.size()};
  return Step{Outcome::kUnfinished};
}

// A UTF-8 character: its code page 437 code, dropped when it has none or is malformed. A character
// whose code is a control code (below 32) is dropped too, so that a typed symbol never acts as a key.
KeyDecoder::Step KeyDecoder::DecodeUtf8(std::string_view bytes) const {
  uint8_t lead = static_cast<uint8_t>(bytes[0]);
  size_t continuation = 0;
  char32_t character = 0;
  uint8_t low = 0x80, high = 0xBF;  // the range of the first continuation byte (no overlong forms, no surrogates)
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation = 1, character = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuation = 2, character = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuation = 3, character = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return Step{Outcome::kDropped, kOtherKey, 1};
  }
  for (size_t k = 1; k <= continuation; ++k) {
    if (k >= bytes.size()) return Step{Outcome::kUnfinished};
    uint8_t b = static_cast<uint8_t>(bytes[k]);
    if (b < low || b > high) return Step{Outcome::kDropped, kOtherKey, k};
    low = 0x80, high = 0xBF;
    character = (character << 6) | (b & 0x3F);
  }
  std::optional<uint8_t> code = Cp437FromUnicode(character);
  if (!code || *code < 32) return Step{Outcome::kDropped, kOtherKey, continuation + 1};
  return Step{Outcome::kKey, CharacterKey(*code), continuation + 1};
}

// The key of bytes whose time ran out before their key was complete: ESC alone is Esc, ESC O and ESC P are
// Alt with O and P, ESC ESC is Esc (the second ESC is decoded again), anything else is dropped as no key.
KeyDecoder::Step KeyDecoder::EndUnfinished(std::string_view bytes) const {
  if (static_cast<uint8_t>(bytes[0]) == kEscByte) {
    if (bytes.size() == 1) return Step{Outcome::kKey, kEscKey, 1};
    if (bytes.size() == 2 && (bytes[1] == 'O' || bytes[1] == 'P')) {
      return Step{Outcome::kKey, Key{KeyName::kAltLetter, static_cast<uint8_t>(bytes[1])}, 2};
    }
    if (bytes.size() == 2 && static_cast<uint8_t>(bytes[1]) == kEscByte) return Step{Outcome::kKey, kEscKey, 1};
  }
  return Step{Outcome::kKey, kOtherKey, bytes.size()};
}
