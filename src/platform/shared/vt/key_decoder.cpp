// Decoding of terminal keyboard bytes into PC keys: the tables of the terminals' key sequences, the
// terminal's replies that come among them while they are expected, and the decoder that walks the bytes
// held, one key at a time.
#include "platform/shared/vt/key_decoder.h"

#include <algorithm>
#include <iterator>

#include "platform/shared/vt/cp437.h"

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

// The key of a single byte that starts no sequence.
Key SingleByteKey(uint8_t b) {
  if (b == 0) return Named(KeyName::kCtrl2);
  if (b == 127) return CharacterKey(8);  // Backspace
  return CharacterKey(b);
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, int64_t now_ms) {
  if (bytes.empty()) return;
  const int64_t gap = now_ms - last_input_ms_;
  if ((!held_.empty() || skipping_) && gap >= kEscTimeoutMs) {
    DrainAll();  // every key whose time ran out; the beginning of a reply stays
    if (HoldsLoneEsc()) {
      if (gap < kReplyEscTimeoutMs) {
        late_esc_ = true;
      } else {
        EndLoneEsc();
      }
    }
  }
  held_.append(bytes);
  last_input_ms_ = now_ms;
}

std::optional<Key> KeyDecoder::Next(int64_t now_ms) {
  if (!ready_.empty()) {
    Key key = ready_.front();
    ready_.pop_front();
    return key;
  }
  if (HoldsLoneEsc() && now_ms - last_input_ms_ >= kReplyEscTimeoutMs) {
    EndLoneEsc();
    if (!ready_.empty()) return Next(now_ms);
  }
  bool timed_out = (!held_.empty() || skipping_) && now_ms - last_input_ms_ >= kEscTimeoutMs;
  return DecodeHeld(timed_out);
}

void KeyDecoder::Flush() {
  DrainAll();
  if (late_esc_ && held_.size() == 2 && !drop_late_esc_) {  // a late Esc and a key that could have begun a reply
    ready_.push_back(kEscKey);
    ready_.push_back(SingleByteKey(static_cast<uint8_t>(held_[1])));
  }
  if (HoldsLoneEsc()) {
    EndLoneEsc();
  } else {
    late_esc_ = drop_late_esc_ = false;
  }
  held_.clear();  // the beginning of a reply that can no longer come
}

void KeyDecoder::Reset() {
  DrainAll();
  ready_.clear();
  if (!HoldsReplyStart()) held_.clear();
  // A lone ESC kept for a reply's rest (and a key after it) is type-ahead too: unless a reply goes on
  // there, it is dropped.
  if (HoldsLoneEsc() || (late_esc_ && held_.size() == 2)) late_esc_ = drop_late_esc_ = true;
}

// The lone ESC held is the Esc key (dropped instead after a reset): its wait for a reply's rest is over.
void KeyDecoder::EndLoneEsc() {
  if (!drop_late_esc_) ready_.push_back(kEscKey);
  held_.clear();
  late_esc_ = drop_late_esc_ = false;
}

// Decodes every byte held, ending an unfinished key at the end, into the keys ready to be taken.
void KeyDecoder::DrainAll() {
  while (std::optional<Key> key = DecodeHeld(true)) ready_.push_back(*key);
  skipping_ = false;
}

// True when the bytes held are the beginning of a reply that waits for its next byte: ESC P or ESC [ while
// replies are expected (however long it takes), or a lone ESC then (for kReplyEscTimeoutMs).
bool KeyDecoder::HoldsReplyStart() const {
  return HoldsLoneEsc() || (expecting_replies_ && held_.size() == 2 && static_cast<uint8_t>(held_[0]) == kEscByte &&
                            (held_[1] == 'P' || held_[1] == '['));
}

// True when a lone ESC is held while replies are expected (outside a reply being swallowed or dropped).
bool KeyDecoder::HoldsLoneEsc() const {
  return expecting_replies_ && held_.size() == 1 && static_cast<uint8_t>(held_[0]) == kEscByte &&
         !reply_.InReply() && !skipping_;
}

// Takes the next key out of the bytes held; time_out ends an unfinished key instead of waiting for more.
std::optional<Key> KeyDecoder::DecodeHeld(bool time_out) {
  while (true) {
    if (reply_.InReply() && !SwallowReply()) return std::nullopt;
    if (skipping_ && !SkipDropped()) {
      if (time_out) skipping_ = false;
      return std::nullopt;
    }
    if (held_.empty()) return std::nullopt;
    if (late_esc_ && held_.size() >= 2) {
      // Only a reply goes on after a late ESC: ESC P and a parameter byte, or ESC [ ?. ESC P and ESC [ wait
      // for the byte that tells.
      const uint8_t second = static_cast<uint8_t>(held_[1]);
      if ((second == 'P' || second == '[') && held_.size() == 2) return std::nullopt;
      const bool dropped = drop_late_esc_;
      late_esc_ = drop_late_esc_ = false;
      const uint8_t third = held_.size() > 2 ? static_cast<uint8_t>(held_[2]) : 0;
      if (!(second == 'P' && IsParameterByte(third)) && !(second == '[' && third == '?')) {
        if (!dropped) {
          held_.erase(0, 1);
          return kEscKey;
        }
        held_.erase(0, second == 'P' || second == '[' ? 2 : 1);
        continue;
      }
    }
    Step step = DecodeOne(held_);
    if (step.outcome == Outcome::kUnfinished) {
      if (!time_out || HoldsReplyStart()) return std::nullopt;
      step = EndUnfinished(held_);
    }
    held_.erase(0, step.length);
    if (step.outcome == Outcome::kReplyString) reply_.Begin(ReplyReader::Kind::kString);
    if (step.outcome == Outcome::kReplySequence) reply_.Begin(ReplyReader::Kind::kSequence);
    if (step.outcome == Outcome::kTooLong) {
      skipping_ = true;
      return kOtherKey;
    }
    if (step.outcome == Outcome::kKey) return step.key;
  }
}

// Swallows the bytes held that belong to the reply in progress; false when all of them do (the reply goes
// on in bytes still to come). The sentinel ends the time of replies. A reply broken off by an ESC leaves
// that ESC and the bytes after it to be decoded anew.
bool KeyDecoder::SwallowReply() {
  for (size_t i = 0; i < held_.size(); ++i) {
    ReplyReader::Read read = reply_.Take(static_cast<uint8_t>(held_[i]));
    if (read == ReplyReader::Read::kInside) continue;
    if (read == ReplyReader::Read::kBrokenOff) {
      held_.replace(0, i, 1, static_cast<char>(kEscByte));
    } else {
      held_.erase(0, i + 1);
    }
    if (read == ReplyReader::Read::kSentinel) expecting_replies_ = false;
    return true;
  }
  held_.clear();
  return false;
}

// Drops the rest of a sequence that grew too long, up to and with its final byte; true when it has ended
// (a final byte, or a byte that breaks it off and is kept).
bool KeyDecoder::SkipDropped() {
  size_t i = 0;
  while (i < held_.size()) {
    uint8_t c = static_cast<uint8_t>(held_[i]);
    if (BreaksSequence(c)) {
      skipping_ = false;
      break;
    }
    ++i;
    if (c >= 0x40 || c == '$') {
      skipping_ = false;
      break;
    }
  }
  held_.erase(0, i);
  return !skipping_;
}

// The first key of bytes.
KeyDecoder::Step KeyDecoder::DecodeOne(std::string_view bytes) const {
  uint8_t b = static_cast<uint8_t>(bytes[0]);
  if (b == kEscByte) return DecodeEscape(bytes);
  if (b >= 0x80 && utf8_) return DecodeUtf8(bytes);
  return Step{Outcome::kKey, SingleByteKey(b), 1};
}

// A key that starts with ESC: a control sequence, an SS3 sequence, Alt with a key, Esc itself, or, while
// replies are expected, the beginning of a reply.
KeyDecoder::Step KeyDecoder::DecodeEscape(std::string_view bytes) const {
  if (bytes.size() < 2) return Step{Outcome::kUnfinished};
  uint8_t c = static_cast<uint8_t>(bytes[1]);
  if (c == '[') return DecodeControlSequence(bytes, 2);
  if (c == 'O') return DecodeSs3(bytes, 2);
  if (c == 'P') return DecodeAltP(bytes);
  if (c == kEscByte) {
    // ESC ESC [ ... and ESC ESC O ...: Alt with a cursor or function key (rxvt); otherwise Esc, and the
    // second ESC starts a key of its own.
    if (bytes.size() < 3) return Step{Outcome::kUnfinished};
    if (bytes[2] != '[' && bytes[2] != 'O') return Step{Outcome::kKey, kEscKey, 1};
    // Esc typed right before a reply: ESC ESC [ ? is Esc, then the reply.
    if (expecting_replies_ && bytes[2] == '[') {
      if (bytes.size() < 4) return Step{Outcome::kUnfinished};
      if (bytes[3] == '?') return Step{Outcome::kKey, kEscKey, 1};
    }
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
  // CSI ? ... is no key: while replies are expected it is one (the sentinel among them).
  if (expecting_replies_ && start == 2 && bytes[start] == '?') return Step{Outcome::kReplySequence, kOtherKey, 3};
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

// ESC P: Alt with P; while replies are expected and a parameter byte follows (a reply's string begins with
// one), the beginning of a reply.
KeyDecoder::Step KeyDecoder::DecodeAltP(std::string_view bytes) const {
  const Step alt_p{Outcome::kKey, Key{KeyName::kAltLetter, 'P'}, 2};
  if (!expecting_replies_) return alt_p;
  if (bytes.size() < 3) return Step{Outcome::kUnfinished};
  return IsParameterByte(static_cast<uint8_t>(bytes[2])) ? Step{Outcome::kReplyString, kOtherKey, 2} : alt_p;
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

// The key of bytes whose time ran out before their key was complete: ESC alone is Esc, ESC O is Alt with O,
// ESC ESC is Esc (the second ESC is decoded again), anything else is dropped as no key. (While replies are
// expected, ESC P and ESC [ wait for their next byte instead: see HoldsReplyStart.)
KeyDecoder::Step KeyDecoder::EndUnfinished(std::string_view bytes) const {
  if (static_cast<uint8_t>(bytes[0]) == kEscByte) {
    if (bytes.size() == 1) return Step{Outcome::kKey, kEscKey, 1};
    if (bytes.size() == 2 && bytes[1] == 'O') return Step{Outcome::kKey, Key{KeyName::kAltLetter, 'O'}, 2};
    if (bytes.size() == 2 && static_cast<uint8_t>(bytes[1]) == kEscByte) return Step{Outcome::kKey, kEscKey, 1};
  }
  return Step{Outcome::kKey, kOtherKey, bytes.size()};
}
