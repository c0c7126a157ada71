// Fuzz target of the terminal key decoder. Raw inputs feed arbitrary bytes at arbitrary time steps
// (resets and flushes among them) and check the decoder's bounds; structured inputs build a typing
// session of known keys, escape sequences (broken off and overlong ones included), lone Escs and typed
// characters, split at random points inside the Esc time, with the terminal's replies and their sentinel
// among them (their pieces also far apart), and check that exactly the keys typed come out: no character
// from inside a sequence or a reply. (While replies are expected a lone Esc waits up to
// kReplyEscTimeoutMs for a reply's rest; a session never types P or [ right after it.)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_io.h"
#include "fuzz_support.h"
#include "platform/shared/vt/key_decoder.h"

namespace {

// Time steps a raw input chooses from (milliseconds), around the Esc time.
constexpr int64_t kTimeSteps[] = {0, 1, 10, 49, 50, 51, 100, 1000};

// Takes every key complete at now and checks the decoder's state once it gives nothing more.
void Drain(KeyDecoder& decoder, int64_t now, std::vector<Key>& keys) {
  while (std::optional<Key> key = decoder.Next(now)) {
    Require(key->name <= KeyName::kOther, "a decoded key has a known name");
    if (key->name == KeyName::kFunction || key->name == KeyName::kModifiedFunction) {
      Require(key->code >= 1 && key->code <= 12, "function keys are F1 to F12");
    }
    keys.push_back(*key);
  }
  Require(decoder.HeldBytes() <= KeyDecoder::kMaxSequenceLength, "at most one sequence's bytes are held");
  Require(!decoder.HasUnfinished() || now < decoder.Deadline(), "an unfinished key ends at its deadline");
}

// Arbitrary bytes in chunks: each chunk header gives its length, the time step and an action.
void RunRaw(FuzzInput& input, bool utf8, bool expect_replies) {
  KeyDecoder decoder(utf8);
  if (expect_replies) decoder.ExpectReplies();
  std::vector<Key> keys;
  int64_t now = 0;
  size_t bytes_fed = 0;
  while (!input.Empty()) {
    uint8_t header = input.Byte();
    now += kTimeSteps[header >> 5];
    std::string chunk = input.Bytes(header & 0x1F);
    if ((header & 0x1F) == 0x1F) {  // an action instead of bytes
      if (input.Bit()) {
        decoder.Reset();
        // Only the beginning of a reply (ESC P, ESC [) is kept.
        Require(decoder.HeldBytes() <= 2 && !decoder.Next(now).has_value(), "a reset drops every key");
      } else {
        decoder.Flush();
        Drain(decoder, now, keys);
        Require(decoder.HeldBytes() == 0 && !decoder.HasUnfinished(), "a flush ends every key");
      }
      continue;
    }
    decoder.Feed(chunk, now);
    bytes_fed += chunk.size();
    Drain(decoder, now, keys);
  }
  decoder.Flush();
  Drain(decoder, now, keys);
  Require(decoder.HeldBytes() == 0, "nothing stays held after the input has ended");
  Require(keys.size() <= bytes_fed, "every key takes at least one byte");
}

// What one typed token must give: exactly this key, any one key, any one key that is not a character,
// or nothing at all.
enum class Expect : uint8_t { kExactly, kAnyKey, kAnyNamedKey, kNothing };

struct Token {
  std::string bytes;
  Expect expect = Expect::kExactly;
  Key key{};
  bool pause_after = false;  // a lone Esc: nothing follows within the Esc time
  bool reply = false;        // a reply of the terminal: its pieces may come far apart
};

constexpr Key Named(KeyName name) { return Key{name, 0}; }

// Keys whose sequences the design names, each with the PC key it stands for.
const Token kKnownKeys[] = {
    {"\x1b[A", Expect::kExactly, Named(KeyName::kUp)},      {"\x1b[B", Expect::kExactly, Named(KeyName::kDown)},
    {"\x1b[C", Expect::kExactly, Named(KeyName::kRight)},   {"\x1b[D", Expect::kExactly, Named(KeyName::kLeft)},
    {"\x1bOA", Expect::kExactly, Named(KeyName::kUp)},      {"\x1bOD", Expect::kExactly, Named(KeyName::kLeft)},
    {"\x1b[H", Expect::kExactly, Named(KeyName::kHome)},    {"\x1b[F", Expect::kExactly, Named(KeyName::kEnd)},
    {"\x1b[1~", Expect::kExactly, Named(KeyName::kHome)},   {"\x1b[4~", Expect::kExactly, Named(KeyName::kEnd)},
    {"\x1b[2~", Expect::kExactly, Named(KeyName::kInsert)}, {"\x1b[3~", Expect::kExactly, Named(KeyName::kDelete)},
    {"\x1b[5~", Expect::kExactly, Named(KeyName::kPageUp)}, {"\x1b[6~", Expect::kExactly, Named(KeyName::kPageDown)},
    {"\x1b[1;5D", Expect::kExactly, Named(KeyName::kCtrlLeft)},
    {"\x1b[1;5C", Expect::kExactly, Named(KeyName::kCtrlRight)},
    {"\x1b[1;5H", Expect::kExactly, Named(KeyName::kCtrlHome)},
    {"\x1b[5;5~", Expect::kExactly, Named(KeyName::kCtrlPageUp)},
    {"\x1bOd", Expect::kExactly, Named(KeyName::kCtrlLeft)},
    {"\x1b[7^", Expect::kExactly, Named(KeyName::kCtrlHome)},
    {"\x1b[Z", Expect::kExactly, Named(KeyName::kShiftTab)},
    {"\x1bOP", Expect::kExactly, Key{KeyName::kFunction, 1}},  {"\x1b[15~", Expect::kExactly, Key{KeyName::kFunction, 5}},
    {"\x1b[24~", Expect::kExactly, Key{KeyName::kFunction, 12}}, {"\x1b[[A", Expect::kExactly, Key{KeyName::kFunction, 1}},
    {"\x1b[1;2P", Expect::kExactly, Key{KeyName::kModifiedFunction, 1}},
    {"\x1b" "a", Expect::kExactly, Key{KeyName::kAltLetter, 'a'}},
    {"\x1b" "5", Expect::kExactly, Key{KeyName::kAltDigit, '5'}},
    {"\x1b[200~", Expect::kAnyNamedKey, {}}, {"\x1b[<0;1;1M", Expect::kAnyNamedKey, {}},
    {"\r", Expect::kExactly, CharacterKey(13)}, {"\t", Expect::kExactly, CharacterKey(9)},
    {"\x7f", Expect::kExactly, CharacterKey(8)}, {"\x03", Expect::kExactly, CharacterKey(3)},
    {std::string(1, '\0'), Expect::kExactly, Named(KeyName::kCtrl2)},
};

// Typed characters of a UTF-8 terminal with their code page 437 codes; the euro sign has none.
const Token kUtf8Characters[] = {
    {"\xc3\xa9", Expect::kExactly, CharacterKey(130)}, {"\xc3\xbc", Expect::kExactly, CharacterKey(129)},
    {"\xc2\xa3", Expect::kExactly, CharacterKey(156)}, {"\xe2\x96\x91", Expect::kExactly, CharacterKey(176)},
    {"\xc3\x9f", Expect::kExactly, CharacterKey(225)}, {"\xe2\x82\xac", Expect::kNothing, {}},
};

// A control sequence of the fuzz input's making: ESC [, parameter and intermediate bytes, a final byte.
Token MadeControlSequence(FuzzInput& input) {
  static const char kInside[] = "0123456789;:<=>? !\"#%&'()*+,-./";
  Token token{"\x1b[", Expect::kAnyNamedKey, {}};
  size_t length = input.Byte() % 12;
  for (size_t i = 0; i < length; ++i) token.bytes.push_back(kInside[input.Byte() % (sizeof kInside - 1)]);
  if (token.bytes.size() == 2 && input.Bit()) token.bytes.push_back('[');  // the Linux console's form
  char final_byte = static_cast<char>(0x40 + input.Byte() % 0x3F);
  // A "[" right after ESC [ would open the Linux console's form instead of ending the sequence.
  token.bytes.push_back(final_byte == '[' && token.bytes.size() == 2 ? '@' : final_byte);
  return token;
}

// A control sequence broken off by a control byte (before its final byte): no key of its own bytes is
// a character, and the control byte is a key of its own.
void BrokenControlSequence(FuzzInput& input, std::vector<Token>& tokens) {
  Token token{"\x1b[", Expect::kAnyNamedKey, {}};
  size_t length = input.Byte() % 8;
  for (size_t i = 0; i < length; ++i) token.bytes.push_back("0123456789;"[input.Byte() % 11]);
  static const uint8_t kBreaking[] = {13, 3, 9, 8, 10};
  uint8_t control = kBreaking[input.Byte() % std::size(kBreaking)];
  tokens.push_back(token);
  tokens.push_back(Token{std::string(1, static_cast<char>(control)), Expect::kExactly, CharacterKey(control)});
}

// A control sequence longer than the decoder holds: one key, and nothing of it is typed.
Token LongControlSequence(FuzzInput& input) {
  Token token{"\x1b[", Expect::kAnyNamedKey, {}};
  token.bytes.append(KeyDecoder::kMaxSequenceLength - 2 + input.Byte() % 32, '1');
  token.bytes.push_back(static_cast<char>('A' + input.Byte() % 26));
  return token;
}

// An Esc right before Ctrl-C or before Alt with a letter: the Esc is a key of its own at once.
void EscBeforeKey(FuzzInput& input, std::vector<Token>& tokens) {
  tokens.push_back(Token{"\x1b", Expect::kExactly, CharacterKey(27)});
  if (input.Bit()) {
    tokens.push_back(Token{"\x03", Expect::kExactly, CharacterKey(3)});
  } else {
    tokens.push_back(Token{"\x1b" "x", Expect::kExactly, Key{KeyName::kAltLetter, 'x'}});
  }
}

// A reply of the terminal while replies are expected: the cursor style report, a refusal, another reply,
// or the sentinel, after which no reply is expected. Never a key.
Token TerminalReply(FuzzInput& input, bool& expecting_replies) {
  static const char* const kReplies[] = {"\x1bP1$r0 q\x1b\\", "\x1bP1$r2 q\x1b\\", "\x1bP1$r12 q\x1b\\",
                                         "\x1bP0$r\x1b\\", "\x1bP1$r\r\x03\xc3\xa9\x1b\\", "\x1b[?1;2R"};
  if (input.Byte() % 4 == 0) {
    expecting_replies = false;
    return Token{"\x1b[?62;22c", Expect::kNothing, {}, false, true};
  }
  return Token{kReplies[input.Byte() % std::size(kReplies)], Expect::kNothing, {}, false, true};
}

// The next tokens of a typing session.
void NextTokens(FuzzInput& input, bool utf8, bool& expecting_replies, std::vector<Token>& tokens) {
  uint8_t choice = input.Byte();
  switch (choice % 10) {
    case 0:
      tokens.push_back(kKnownKeys[input.Byte() % std::size(kKnownKeys)]);
      break;
    case 1:
      tokens.push_back(MadeControlSequence(input));
      if (expecting_replies && tokens.back().bytes[2] == '?') {
        // CSI ? ... is a reply while replies are expected; ending in 'c' it is the sentinel.
        tokens.back().expect = Expect::kNothing;
        tokens.back().reply = true;
        if (tokens.back().bytes.back() == 'c') expecting_replies = false;
      }
      break;
    case 2:
      if (utf8) {
        tokens.push_back(kUtf8Characters[input.Byte() % std::size(kUtf8Characters)]);
      } else {
        uint8_t c = static_cast<uint8_t>(0x80 | choice);
        tokens.push_back(Token{std::string(1, static_cast<char>(c)), Expect::kExactly, CharacterKey(c)});
      }
      break;
    case 3:
      tokens.push_back(Token{"\x1b", Expect::kExactly, CharacterKey(27), true});
      break;
    case 4:
      BrokenControlSequence(input, tokens);
      break;
    case 5:
      tokens.push_back(LongControlSequence(input));
      break;
    case 6:
      EscBeforeKey(input, tokens);
      break;
    case 7:
      if (expecting_replies) {
        tokens.push_back(TerminalReply(input, expecting_replies));
        break;
      }
      [[fallthrough]];
    default: {
      uint8_t c = static_cast<uint8_t>(' ' + choice % 95);
      tokens.push_back(Token{std::string(1, static_cast<char>(c)), Expect::kExactly, CharacterKey(c)});
      break;
    }
  }
}

// Shows a typed token and the key that came for it, before a failed check stops the run.
void ShowMismatch(const Token& token, const Key* key) {
  std::fprintf(stderr, "token:");
  for (unsigned char c : token.bytes) std::fprintf(stderr, " %02x", c);
  if (key == nullptr) {
    std::fprintf(stderr, " -> no key\n");
  } else {
    std::fprintf(stderr, " -> key name %d code %d\n", static_cast<int>(key->name), key->code);
  }
}

// Whether a key is what a token must give.
bool Matches(const Token& token, const Key& key) {
  if (token.expect == Expect::kExactly) return key == token.key;
  if (token.expect == Expect::kAnyNamedKey) return key.name != KeyName::kCharacter;
  return true;
}

// Checks the keys against the tokens typed: one key per token, none for a character without a code.
void CompareKeys(const std::vector<Token>& tokens, const std::vector<Key>& keys) {
  size_t next = 0;
  for (const Token& token : tokens) {
    if (token.expect == Expect::kNothing) continue;
    const Key* key = next < keys.size() ? &keys[next++] : nullptr;
    if (key == nullptr || !Matches(token, *key)) ShowMismatch(token, key);
    Require(key != nullptr, "every key typed comes out");
    Require(Matches(token, *key), "each key comes out as typed; no character from inside a sequence");
  }
  Require(next == keys.size(), "no key comes out that was not typed");
}

// Pauses between tokens (milliseconds); a lone Esc is always followed by at least the Esc time.
constexpr int64_t kPauses[] = {0, 0, 1, 30, 49, 50, 51, 200};

// The decoder as a typing session drives it: bytes arriving at now are held until time moves on.
struct Typing {
  explicit Typing(bool utf8) : decoder(utf8) {}

  // Hands the bytes arriving at now to the decoder and takes the keys complete by then.
  void FeedPending() {
    if (!pending.empty()) decoder.Feed(pending, now);
    pending.clear();
    Drain(decoder, now, keys);
  }
  // Lets time pass after the bytes so far.
  void Pause(int64_t milliseconds) {
    FeedPending();
    now += milliseconds;
    Drain(decoder, now, keys);
  }

  KeyDecoder decoder;
  std::vector<Key> keys;
  std::string pending;
  int64_t now = 0;
};

// Types a token: its bytes together, or one by one with steps shorter than the Esc time (a reply's, after
// its first byte, up to four times the Esc time); then a pause, at least the Esc time after a lone Esc.
void TypeToken(FuzzInput& input, const Token& token, Typing& typing) {
  uint8_t split = input.Byte();
  const int64_t longest_step = token.reply ? 4 * KeyDecoder::kEscTimeoutMs : KeyDecoder::kEscTimeoutMs;
  for (size_t i = 0; i < token.bytes.size(); ++i) {
    if (i > 1 && (split & 1) != 0) typing.Pause((split >> 1) % longest_step);
    if (i == 1 && (split & 1) != 0) typing.Pause((split >> 1) % KeyDecoder::kEscTimeoutMs);
    typing.pending.push_back(token.bytes[i]);
  }
  int64_t pause = kPauses[input.Byte() % std::size(kPauses)];
  if (token.pause_after) pause = std::max(pause, KeyDecoder::kEscTimeoutMs);
  if (pause > 0) typing.Pause(pause);
}

// A typing session of up to 64 tokens; the keys must be exactly those of the tokens, in order.
void RunSession(FuzzInput& input, bool utf8, bool expect_replies) {
  Typing typing(utf8);
  if (expect_replies) typing.decoder.ExpectReplies();
  bool expecting_replies = expect_replies;
  std::vector<Token> tokens;
  while (!input.Empty() && tokens.size() < 64) {
    size_t first = tokens.size();
    const bool after_lone_esc = first > 0 && tokens.back().pause_after;
    const bool replies_then = expecting_replies;
    NextTokens(input, utf8, expecting_replies, tokens);
    // While replies are expected, a lone Esc waits for what follows: a P or [ typed next may go on as a
    // reply's rest (ESC P 1, ESC [ ?), so the session types another character there.
    std::string& next_bytes = tokens[first].bytes;
    if (after_lone_esc && replies_then && (next_bytes == "P" || next_bytes == "[")) {
      next_bytes = "x";
      tokens[first].key = CharacterKey('x');
    }
    for (size_t t = first; t < tokens.size(); ++t) TypeToken(input, tokens[t], typing);
  }
  // Long enough for a lone Esc that waits for a reply's rest.
  typing.Pause(KeyDecoder::kReplyEscTimeoutMs);
  CompareKeys(tokens, typing.keys);
}

}  // namespace

// The first byte chooses a UTF-8 or an 8-bit terminal, a raw or a structured input, and whether the
// terminal was asked questions (replies expected until the sentinel).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  uint8_t mode = input.Byte();
  bool utf8 = (mode & 1) != 0;
  bool expect_replies = (mode & 4) != 0;
  if ((mode & 2) != 0) {
    RunSession(input, utf8, expect_replies);
  } else {
    RunRaw(input, utf8, expect_replies);
  }
  return 0;
}
