// Tests of the terminal key decoder: the sequences of each terminal, Alt, the lone Esc and its timing,
// broken and endless sequences, the terminal's replies however split and however long, random bytes, and
// UTF-8 typed characters.
#include "platform/shared/vt/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// Feeds byte strings with made-up arrival times to a KeyDecoder and checks the keys that come
// back, so no test here sleeps or needs a terminal. Bytes go in through Feed with a time in
// milliseconds, and Next is asked with a time of its own until it has no more keys. The table
// tests run each case on a fresh decoder and compare the keys as text; the timing tests drive a
// decoder step by step. Calling ExpectReplies first puts the decoder in a second state, which
// lasts until the sentinel and changes how ESC, ESC [ and ESC P are read and how long they wait.
constexpr char kEsc = '\x1b';

// A readable name of a key, so that failures show the keys.
std::string Describe(Key key) {
  // The index is the numeric value of the KeyName, so this list must keep the order of that
  // enumeration. A name added there needs its text at the same place here, or the names after it
  // describe the wrong keys.
  static const char* const kNames[] = {
      "Char", "Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn", "Ins", "Del",
      "CtrlLeft", "CtrlRight", "CtrlHome", "CtrlEnd", "CtrlPgUp", "CtrlPgDn", "ShiftTab",
      "F", "ModF", "AltLetter", "AltDigit", "CtrlPrtSc", "Ctrl2", "Break", "EndOfInput", "EndAsked", "Other"};
  std::string text = kNames[static_cast<int>(key.name)];
  // For these kinds the code is part of which key it is, so it is printed as a number:
  // Key{KeyName::kAltLetter, 'a'} becomes AltLetter(97). Other kinds print their name alone, so a
  // comparison of descriptions says nothing about their code.
  if (key.name == KeyName::kCharacter || key.name == KeyName::kFunction || key.name == KeyName::kModifiedFunction ||
      key.name == KeyName::kAltLetter || key.name == KeyName::kAltDigit) {
    text += "(" + std::to_string(key.code) + ")";
  }
  return text;
}

// Joins the descriptions with single spaces. No keys at all give the empty string, which is what
// the cases that expect nothing typed compare against.
std::string Describe(const std::vector<Key>& keys) {
  std::string text;
  for (const Key& key : keys) text += (text.empty() ? "" : " ") + Describe(key);
  return text;
}

// Every key the decoder gives for bytes that came together at time 0, including those that end only when
// the Esc time has run out.
std::vector<Key> DecodeAll(std::string_view bytes, bool utf8 = true) {
  KeyDecoder decoder(utf8);
  // With arrival at time 0, the first loop takes what is complete at once and the second asks
  // exactly at the Esc limit. ESC [1;5 gives nothing in the first loop and Other in the second.
  decoder.Feed(bytes, 0);
  std::vector<Key> keys;
  while (std::optional<Key> key = decoder.Next(0)) keys.push_back(*key);
  while (std::optional<Key> key = decoder.Next(KeyDecoder::kEscTimeoutMs)) keys.push_back(*key);
  return keys;
}

Key Named(KeyName name) { return Key{name, 0}; }
Key F(uint8_t n) { return Key{KeyName::kFunction, n}; }
// The number is kept but not which modifier was held: Shift-F1, Ctrl-F1 and Alt-F1 are all
// expected as ModF(1).
Key ModF(uint8_t n) { return Key{KeyName::kModifiedFunction, n}; }
const Key kOther = Named(KeyName::kOther);

struct Case {
  const char* name;
  // A std::string and not a C string, because the case for Ctrl-2 holds a NUL byte. That case is
  // built with an explicit length, as a literal "\0" would convert to an empty string.
  std::string bytes;
  std::vector<Key> keys;
};

// Compares descriptions instead of Key values, so a failure prints both key lists in readable form
// beside the name of the case.
void ExpectCases(const std::vector<Case>& cases, bool utf8 = true) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Describe(DecodeAll(c.bytes, utf8)), Describe(c.keys));
  }
}

// The rest may hold an ESC of its own, as for rxvt's Alt keys, which put a second ESC before the
// whole sequence. An empty rest gives a lone ESC.
std::string Esc(std::string_view rest) { return std::string(1, kEsc) + std::string(rest); }

// Several spellings must meet in one key: Home arrives as ESC [H, ESC OH, ESC [1~ or ESC [7~. In
// the two keypad cases the final byte is the character plus 0x40: M (0x4D) stands for Enter (0x0D)
// and p (0x70) for the digit 0 (0x30).
TEST(KeyDecoder, CursorAndEditingKeysOfEachTerminal) {
  ExpectCases({
      {"xterm Up", Esc("[A"), {Named(KeyName::kUp)}},
      {"xterm Down", Esc("[B"), {Named(KeyName::kDown)}},
      {"xterm Right", Esc("[C"), {Named(KeyName::kRight)}},
      {"xterm Left", Esc("[D"), {Named(KeyName::kLeft)}},
      {"xterm Home", Esc("[H"), {Named(KeyName::kHome)}},
      {"xterm End", Esc("[F"), {Named(KeyName::kEnd)}},
      {"application mode Up", Esc("OA"), {Named(KeyName::kUp)}},
      {"application mode Down", Esc("OB"), {Named(KeyName::kDown)}},
      {"application mode Right", Esc("OC"), {Named(KeyName::kRight)}},
      {"application mode Left", Esc("OD"), {Named(KeyName::kLeft)}},
      {"application mode Home", Esc("OH"), {Named(KeyName::kHome)}},
      {"application mode End", Esc("OF"), {Named(KeyName::kEnd)}},
      {"VT220 Home", Esc("[1~"), {Named(KeyName::kHome)}},
      {"VT220 Ins", Esc("[2~"), {Named(KeyName::kInsert)}},
      {"VT220 Del", Esc("[3~"), {Named(KeyName::kDelete)}},
      {"VT220 End", Esc("[4~"), {Named(KeyName::kEnd)}},
      {"VT220 PgUp", Esc("[5~"), {Named(KeyName::kPageUp)}},
      {"VT220 PgDn", Esc("[6~"), {Named(KeyName::kPageDown)}},
      {"rxvt Home", Esc("[7~"), {Named(KeyName::kHome)}},
      {"rxvt End", Esc("[8~"), {Named(KeyName::kEnd)}},
      {"Shift-Tab", Esc("[Z"), {Named(KeyName::kShiftTab)}},
      {"keypad Enter in application mode", Esc("OM"), {CharacterKey(13)}},
      {"keypad 0 in application mode", Esc("Op"), {CharacterKey('0')}},
  });
}

// The numbers before the tilde have gaps, 16 and 22 being absent, so a key's number can't be had
// by one subtraction: F5 is 15, F6 is 17, F10 is 21 and F11 is 23. rxvt sends Shift-F3 as F13,
// number 25, and Shift-F10 as F20, number 34; both must come back as the modified key, 13 - 10 = 3
// and 20 - 10 = 10.
TEST(KeyDecoder, FunctionKeysOfEachTerminal) {
  ExpectCases({
      {"SS3 F1", Esc("OP"), {F(1)}},   {"SS3 F2", Esc("OQ"), {F(2)}},
      {"SS3 F3", Esc("OR"), {F(3)}},   {"SS3 F4", Esc("OS"), {F(4)}},
      {"VT220 F1", Esc("[11~"), {F(1)}},  {"VT220 F2", Esc("[12~"), {F(2)}},
      {"VT220 F3", Esc("[13~"), {F(3)}},  {"VT220 F4", Esc("[14~"), {F(4)}},
      {"F5", Esc("[15~"), {F(5)}},    {"F6", Esc("[17~"), {F(6)}},    {"F7", Esc("[18~"), {F(7)}},
      {"F8", Esc("[19~"), {F(8)}},    {"F9", Esc("[20~"), {F(9)}},    {"F10", Esc("[21~"), {F(10)}},
      {"F11", Esc("[23~"), {F(11)}},  {"F12", Esc("[24~"), {F(12)}},
      {"Linux console F1", Esc("[[A"), {F(1)}}, {"Linux console F2", Esc("[[B"), {F(2)}},
      {"Linux console F3", Esc("[[C"), {F(3)}}, {"Linux console F4", Esc("[[D"), {F(4)}},
      {"Linux console F5", Esc("[[E"), {F(5)}},
      {"xterm Shift-F1", Esc("[1;2P"), {ModF(1)}},
      {"xterm Ctrl-F5", Esc("[15;5~"), {ModF(5)}},
      {"xterm Alt-F12", Esc("[24;3~"), {ModF(12)}},
      {"older Shift-F1 in SS3 form", Esc("O2P"), {ModF(1)}},
      {"rxvt Ctrl-F1", Esc("[11^"), {ModF(1)}},
      {"rxvt Shift-F11", Esc("[23$"), {ModF(11)}},
      {"rxvt Shift-F3 as F13", Esc("[25~"), {ModF(3)}},
      {"rxvt Shift-F10 as F20", Esc("[34~"), {ModF(10)}},
      {"rxvt Alt-F1", Esc("\x1b[11~"), {ModF(1)}},
      {"Alt-F1 by a prefixed SS3", Esc("\x1bOP"), {ModF(1)}},
  });
}

// xterm's modifier parameter is 1 plus a sum of Shift 1, Alt 2 and Ctrl 4. So 5 is Ctrl, 6 is Ctrl
// with Shift and counts as Ctrl, 2 is Shift and gives the plain key, and 3 is Alt and gives Other.
// With a letter at the end a single parameter is the modifier (ESC [5D), but before a tilde the
// first one is the key (ESC [5;5~). rxvt marks the modifier by the final byte instead: ^ for Ctrl,
// $ for Shift, @ for both.
TEST(KeyDecoder, ModifiedCursorKeys) {
  ExpectCases({
      {"xterm Ctrl-Left", Esc("[1;5D"), {Named(KeyName::kCtrlLeft)}},
      {"xterm Ctrl-Right", Esc("[1;5C"), {Named(KeyName::kCtrlRight)}},
      {"xterm Ctrl-Home", Esc("[1;5H"), {Named(KeyName::kCtrlHome)}},
      {"xterm Ctrl-End", Esc("[1;5F"), {Named(KeyName::kCtrlEnd)}},
      {"xterm Ctrl-PgUp", Esc("[5;5~"), {Named(KeyName::kCtrlPageUp)}},
      {"xterm Ctrl-PgDn", Esc("[6;5~"), {Named(KeyName::kCtrlPageDown)}},
      {"xterm Ctrl-Shift-Left is Ctrl-Left", Esc("[1;6D"), {Named(KeyName::kCtrlLeft)}},
      {"xterm Shift-Left is Left", Esc("[1;2D"), {Named(KeyName::kLeft)}},
      {"xterm Shift-Del is Del", Esc("[3;2~"), {Named(KeyName::kDelete)}},
      {"xterm Alt-Left is no PC key", Esc("[1;3D"), {kOther}},
      {"xterm Ctrl-Up is no PC key", Esc("[1;5A"), {kOther}},
      {"xterm Ctrl-Del is no PC key", Esc("[3;5~"), {kOther}},
      {"older xterm Ctrl-Left", Esc("[5D"), {Named(KeyName::kCtrlLeft)}},
      {"SS3 with a modifier", Esc("O5D"), {Named(KeyName::kCtrlLeft)}},
      {"rxvt Ctrl-Left", Esc("Od"), {Named(KeyName::kCtrlLeft)}},
      {"rxvt Ctrl-Right", Esc("Oc"), {Named(KeyName::kCtrlRight)}},
      {"rxvt Ctrl-Up", Esc("Oa"), {kOther}},
      {"rxvt Shift-Left", Esc("[d"), {Named(KeyName::kLeft)}},
      {"rxvt Ctrl-Home", Esc("[7^"), {Named(KeyName::kCtrlHome)}},
      {"rxvt Ctrl-End", Esc("[8^"), {Named(KeyName::kCtrlEnd)}},
      {"rxvt Ctrl-PgUp", Esc("[5^"), {Named(KeyName::kCtrlPageUp)}},
      {"rxvt Ctrl-PgDn", Esc("[6^"), {Named(KeyName::kCtrlPageDown)}},
      {"rxvt Shift-Del", Esc("[3$"), {Named(KeyName::kDelete)}},
      {"rxvt Ctrl-Ins", Esc("[2^"), {kOther}},
      {"rxvt Ctrl-Shift-Ins", Esc("[2@"), {kOther}},
      {"rxvt Alt-Left", Esc("\x1b[D"), {kOther}},
  });
}

// Control bytes after an ESC are not all treated alike: Enter joins it and gives Other, while
// Ctrl-C stays a key of its own after Esc, so a break gets through even right behind an ESC. Minus
// and equals count as AltDigit, not as Other like the comma.
TEST(KeyDecoder, SingleBytesAndAlt) {
  ExpectCases({
      {"DEL is Backspace", "\x7f", {CharacterKey(8)}},
      {"BS is Backspace", "\x08", {CharacterKey(8)}},
      {"Enter", "\r", {CharacterKey(13)}},
      {"Ctrl-J", "\n", {CharacterKey(10)}},
      {"Ctrl-C is the break character", "\x03", {CharacterKey(3)}},
      {"Tab", "\t", {CharacterKey(9)}},
      {"Ctrl-\\ and Ctrl-]", "\x1c\x1d", {CharacterKey(28), CharacterKey(29)}},
      {"Ctrl-2 sends NUL", std::string(1, '\0'), {Named(KeyName::kCtrl2)}},
      {"letters", "aZ", {CharacterKey('a'), CharacterKey('Z')}},
      {"Alt-a", Esc("a"), {Key{KeyName::kAltLetter, 'a'}}},
      {"Alt-X", Esc("X"), {Key{KeyName::kAltLetter, 'X'}}},
      {"Alt-5", Esc("5"), {Key{KeyName::kAltDigit, '5'}}},
      {"Alt--", Esc("-"), {Key{KeyName::kAltDigit, '-'}}},
      {"Alt-=", Esc("="), {Key{KeyName::kAltDigit, '='}}},
      {"Alt-comma is no PC key", Esc(","), {kOther}},
      {"Alt-Enter is no PC key", Esc("\r"), {kOther}},
      {"Esc then Alt-x", Esc("\x1bx"), {CharacterKey(27), Key{KeyName::kAltLetter, 'x'}}},
      {"Ctrl-C right after Esc still breaks", Esc("\x03"), {CharacterKey(27), CharacterKey(3)}},
      {"a sequence amid typing", "a" + Esc("[A") + "b", {CharacterKey('a'), Named(KeyName::kUp), CharacterKey('b')}},
  });
}

// A sequence that can't be completed gives one Other, and the byte that broke it off is then read
// afresh: ESC [12 followed by Ctrl-C gives Other and Char(3). Its parameter bytes must not come
// out as typed characters. Of the two bare introducers, ESC O falls back to Alt-O, while ESC [
// gives Other.
TEST(KeyDecoder, UnknownAndBrokenSequencesAreNeverTyped) {
  ExpectCases({
      {"unknown numbered key", Esc("[99~"), {kOther}},
      {"bracketed paste start", Esc("[200~"), {kOther}},
      {"private parameters", Esc("[?1;2c"), {kOther}},
      {"mouse report", Esc("[<0;1;1M"), {kOther}},
      {"unknown final", Esc("[1;5X"), {kOther}},
      {"unknown SS3 final", Esc("Oz"), {kOther}},
      {"unknown Linux console key", Esc("[[Z"), {kOther}},
      {"too many parameters", Esc("[1;2;3~"), {kOther}},
      {"broken off by Enter", Esc("[1;\r"), {kOther, CharacterKey(13)}},
      {"broken off by Ctrl-C", Esc("[12\x03"), {kOther, CharacterKey(3)}},
      {"broken off by a new sequence", Esc("[1;") + Esc("[B"), {kOther, Named(KeyName::kDown)}},
      {"truncated at the end", Esc("[1;5"), {kOther}},
      {"truncated SS3 with parameters", Esc("O1;"), {kOther}},
      {"ESC [ alone is Alt-[", Esc("["), {kOther}},
      {"ESC O alone is Alt-O", Esc("O"), {Key{KeyName::kAltLetter, 'O'}}},
      {"two lone ESCs", Esc("\x1b"), {CharacterKey(27), CharacterKey(27)}},
  });
}

// The terminal's replies to the program's questions: the cursor style report and the sentinel.
const std::string kStyleReply = Esc("P1$r2 q") + Esc("\\");
const std::string kSentinel = Esc("[?62;22c");
// ESC P is at once the key Alt-P and the first two bytes of the style reply, so seeing this key in
// a result tells which way the decoder read them.
const Key kAltP{KeyName::kAltLetter, 'P'};

// Every key a decoder that expects replies gives for bytes that came together at time 0.
std::vector<Key> DecodeExpectingReplies(std::string_view bytes, bool* still_expecting = nullptr) {
  KeyDecoder decoder(true);
  // Comes before the bytes are fed: a decoder that expects no replies reads the ESC P of a style
  // reply as Alt-P.
  decoder.ExpectReplies();
  decoder.Feed(bytes, 0);
  std::vector<Key> keys;
  while (std::optional<Key> key = decoder.Next(0)) keys.push_back(*key);
  while (std::optional<Key> key = decoder.Next(KeyDecoder::kEscTimeoutMs)) keys.push_back(*key);
  // Read after the keys have been drained, so that it tells the state once all the bytes have been
  // worked through.
  if (still_expecting != nullptr) *still_expecting = decoder.ExpectingReplies();
  return keys;
}

// While replies are expected, a digit after ESC P marks a reply and a letter marks Alt-P. The
// expecting ends with a report that starts with ESC [? and ends in c, whatever its parameters; ESC
// [?1;2R is swallowed too but leaves it on. An ESC inside a reply ends that reply, so a cursor key
// that breaks one off still comes out as Up.
TEST(KeyDecoder, RepliesAreSwallowedWholeUntilTheSentinel) {
  struct ReplyCase {
    const char* name;
    std::string bytes;
    std::vector<Key> keys;
    bool expecting_after;  // the sentinel has not come
  };
  const ReplyCase kCases[] = {
      {"the style and the sentinel", kStyleReply + kSentinel, {}, false},
      {"amid typing", "a" + kStyleReply + "b" + kSentinel + "c", {CharacterKey('a'), CharacterKey('b'), CharacterKey('c')},
       false},
      {"the request refused", Esc("P0$r") + Esc("\\") + kSentinel, {}, false},
      {"no reply to the style, only the sentinel", kSentinel + "k", {CharacterKey('k')}, false},
      {"a VT100's short sentinel", Esc("[?1;2c") + "k", {CharacterKey('k')}, false},
      {"control and high bytes inside a reply", Esc("P1$r\r\t\x03\xc3\xa9 q") + Esc("\\") + kSentinel, {}, false},
      {"a reply without its end, ended by the sentinel", Esc("P1$r2") + kSentinel + "k", {CharacterKey('k')}, false},
      {"another reply among them", Esc("[?1;2R") + kStyleReply + kSentinel, {}, false},
      {"a reply broken off by a key", Esc("P1$r2") + Esc("[A"), {Named(KeyName::kUp)}, true},
      {"ESC P and a letter is still Alt-P", Esc("Pq"), {kAltP, CharacterKey('q')}, true},
      {"Esc and Alt keys still work", Esc("") + "\x03" + Esc("x"), {CharacterKey(27), CharacterKey(3), Key{KeyName::kAltLetter, 'x'}},
       true},
      {"after the sentinel ESC P is Alt-P again", kSentinel + Esc("P1"), {kAltP, CharacterKey('1')}, false},
      {"after the sentinel CSI ? is no reply", kSentinel + Esc("[?1;2c"), {kOther}, false},
  };
  for (const ReplyCase& c : kCases) {
    SCOPED_TRACE(c.name);
    bool expecting = true;
    EXPECT_EQ(Describe(DecodeExpectingReplies(c.bytes, &expecting)), Describe(c.keys));
    EXPECT_EQ(expecting, c.expecting_after);
  }
  // A decoder that was asked nothing has no replies to swallow: ESC P is Alt-P at once.
  EXPECT_EQ(Describe(DecodeAll(Esc("P1"))), Describe({kAltP, CharacterKey('1')}));
}

// The replies in two pieces, the second long after the first (later than the Esc time), cut at every byte:
// nothing types, nothing waits for a deadline in between (a cut right after the ESC that begins a reply
// waits for the rest up to the longer deadline of a lone ESC), and the key after them comes at once.
TEST(KeyDecoder, RepliesSplitAcrossLateReadsNeverType) {
  const std::string kReplies = kStyleReply + kSentinel;
  for (size_t cut = 1; cut < kReplies.size(); ++cut) {
    SCOPED_TRACE(cut);
    KeyDecoder decoder(true);
    decoder.ExpectReplies();
    decoder.Feed(kReplies.substr(0, cut), 0);
    EXPECT_FALSE(decoder.Next(0).has_value());
    // 100 ms is past the usual Esc time but short of the longer one, so even a cut right after a
    // reply's first ESC must give no key yet.
    EXPECT_FALSE(decoder.Next(100).has_value());
    // The style reply is 10 bytes long, so cuts 1 and 11 leave just the ESC that opens a reply,
    // which could still be the Esc key. Cut 9 also falls right after an ESC, but that one belongs
    // to the end of a reply already open and so has no deadline.
    if (cut == 1 || cut == kStyleReply.size() + 1) {
      EXPECT_TRUE(decoder.HasUnfinished());
      EXPECT_EQ(decoder.Deadline(), KeyDecoder::kReplyEscTimeoutMs) << "a lone ESC waits for the rest";
    } else {
      EXPECT_FALSE(decoder.HasUnfinished()) << "a reply has no deadline";
    }
    decoder.Feed(kReplies.substr(cut) + "z", 200);
    EXPECT_EQ(decoder.Next(200), CharacterKey('z'));
    EXPECT_FALSE(decoder.Next(1000).has_value());
    EXPECT_FALSE(decoder.ExpectingReplies());
    EXPECT_EQ(decoder.HeldBytes(), 0u);
  }
}

TEST(KeyDecoder, EndlessReplyIsSwallowedWithBoundedStateUntilTheSentinel) {
  // A megabyte of a string that never ends, every byte but ESC among it, in blocks far apart.
  KeyDecoder decoder(true);
  decoder.ExpectReplies();
  decoder.Feed(Esc("P1"), 0);
  std::vector<Key> keys;
  for (int block = 0; block < 1000; ++block) {
    std::string bytes(1000, '\0');
    // 1000 bytes run through all 256 values, and each block starts 7 further on, so the values
    // also shift against the block borders. Among them are Ctrl-C, CAN and 0x9C, the one-byte
    // string terminator; none of these may end the reply or be typed.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((block * 7 + i) % 256);
    // An ESC would end the endless string and let the bytes after it be read as keys, so it is
    // replaced.
    std::replace(bytes.begin(), bytes.end(), kEsc, 'x');
    // Blocks come 100 ms apart and are drained 60 ms after each arrival, past the Esc time, to
    // show that an open reply doesn't run out between reads.
    decoder.Feed(bytes, 100 * block);
    while (std::optional<Key> key = decoder.Next(100 * block + 60)) keys.push_back(*key);
    ASSERT_LE(decoder.HeldBytes(), KeyDecoder::kMaxSequenceLength);
  }
  EXPECT_EQ(Describe(keys), "");
  decoder.Feed(kSentinel + "k", 200000);
  EXPECT_EQ(decoder.Next(200000), CharacterKey('k'));
  EXPECT_FALSE(decoder.ExpectingReplies());
}

TEST(KeyDecoder, ResetDropsKeysButNotTheReplyInProgress) {
  struct Pieces {
    std::string first;
    std::string rest;
  };
  const Pieces kCases[] = {
      {"ab" + Esc("P1$r"), "2 q" + Esc("\\") + kSentinel},
      {Esc("P"), "1$r2 q" + Esc("\\") + kSentinel},
      {Esc("["), "?62;22c"},
      {Esc("P1$r2 q") + Esc(""), "\\" + kSentinel},
      {Esc(""), "[?62;22c"},
  };
  for (const Pieces& c : kCases) {
    SCOPED_TRACE(c.first.substr(1));
    KeyDecoder decoder(true);
    decoder.ExpectReplies();
    decoder.Feed(c.first, 0);
    // Takes one key at most, so the reset meets a decoder that has already begun on the bytes. In
    // the first case this takes the a, and the b still waiting is what the reset must drop.
    decoder.Next(0);
    decoder.Reset();
    // If the reset had forgotten the reply begun, the rest would be read as typing and the first
    // key would not be z.
    decoder.Feed(c.rest + "z", 500);
    EXPECT_EQ(decoder.Next(500), CharacterKey('z'));
    EXPECT_FALSE(decoder.Next(500).has_value());
    EXPECT_FALSE(decoder.ExpectingReplies());
  }
}

// A lone ESC kept by a reset for a reply's rest is type-ahead all the same: never the Esc key, whatever
// comes after it, or when nothing does.
TEST(KeyDecoder, ALoneEscKeptByAResetIsNoKey) {
  struct ResetCase {
    const char* name;
    int64_t after_at;
    std::string after;  // empty: nothing comes
    std::vector<Key> keys;
  };
  const ResetCase kCases[] = {
      {"a key soon after it", 10, "x", {CharacterKey('x')}},
      {"a key after P", 100, "Px", {CharacterKey('x')}},
      {"the reply's rest", 100, "[?62;22cz", {CharacterKey('z')}},
      {"a key after its wait", 1500, "x", {CharacterKey('x')}},
      {"nothing after it", 1500, "", {}},
  };
  for (const ResetCase& c : kCases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder(true);
    decoder.ExpectReplies();
    decoder.Feed(Esc(""), 0);
    decoder.Reset();
    EXPECT_FALSE(decoder.Next(5).has_value());
    decoder.Feed(c.after, c.after_at);
    std::vector<Key> keys;
    while (std::optional<Key> key = decoder.Next(c.after_at)) keys.push_back(*key);
    while (std::optional<Key> key = decoder.Next(3000)) keys.push_back(*key);
    // The end of input turns a lone ESC into the Esc key, so this checks that an ESC kept by a
    // reset doesn't come out by that way either.
    decoder.Flush();
    while (std::optional<Key> key = decoder.Next(3000)) keys.push_back(*key);
    EXPECT_EQ(Describe(keys), Describe(c.keys));
  }
}

TEST(KeyDecoder, ReplyStartWaitsAndALoneEscWaitsBoundedly) {
  KeyDecoder decoder(true);
  decoder.ExpectReplies();
  decoder.Feed(Esc(""), 0);
  EXPECT_TRUE(decoder.HasUnfinished());
  EXPECT_FALSE(decoder.Next(KeyDecoder::kEscTimeoutMs).has_value()) << "it may begin a reply";
  EXPECT_FALSE(decoder.Next(KeyDecoder::kReplyEscTimeoutMs - 1).has_value());
  EXPECT_EQ(decoder.Next(KeyDecoder::kReplyEscTimeoutMs), CharacterKey(27)) << "at the limit";
  decoder.Feed(Esc("["), 1100);
  EXPECT_FALSE(decoder.Next(1000).has_value());
  // ESC [ has no deadline while replies are expected, since the sentinel begins with it. The A
  // that comes 900 ms later therefore still completes Up, where a decoder that expects no replies
  // would have given up after the Esc time.
  EXPECT_FALSE(decoder.HasUnfinished());
  decoder.Feed("A", 2000);
  EXPECT_EQ(decoder.Next(2000), Named(KeyName::kUp));
  decoder.Feed(Esc("P"), 3000);
  decoder.Flush();  // the input has ended: no reply can follow
  EXPECT_FALSE(decoder.Next(3000).has_value());
  EXPECT_EQ(decoder.HeldBytes(), 0u);
  // The sentinel has not come, so this ESC would have the long wait; the flush ends it without any
  // time passing.
  decoder.Feed(Esc(""), 4000);
  decoder.Flush();  // a lone ESC is the Esc key then
  EXPECT_EQ(decoder.Next(4000), CharacterKey(27));
}

// While replies are expected, what comes after a lone ESC later than the Esc time tells what the ESC was:
// the rest of a reply (never typed), or a key after the Esc key. Once the sentinel is in, a lone ESC is the
// Esc key after the usual time.
TEST(KeyDecoder, WhatFollowsALateLoneEscTellsWhatItWas) {
  struct LateCase {
    const char* name;
    std::string after;  // 100 ms after the ESC
    std::vector<Key> keys;
    bool expecting_after;
  };
  const LateCase kCases[] = {
      {"the rest of the sentinel", "[?62;22cz", {CharacterKey('z')}, false},
      {"the rest of the style reply, then the sentinel", "P1$r2 q" + Esc("\\") + kSentinel, {}, false},
      {"a letter: Esc, then the letter", "x", {CharacterKey(27), CharacterKey('x')}, true},
      {"a cursor key: Esc, then the key", Esc("[A"), {CharacterKey(27), Named(KeyName::kUp)}, true},
      {"the sentinel's whole reply: Esc, then nothing typed", kSentinel + "z", {CharacterKey(27), CharacterKey('z')}, false},
      {"Ctrl-C: Esc, then the break", "\x03", {CharacterKey(27), CharacterKey(3)}, true},
      {"P and a letter: Esc, then both", "Px", {CharacterKey(27), CharacterKey('P'), CharacterKey('x')}, true},
      {"[ and a digit: Esc, then both", "[1", {CharacterKey(27), CharacterKey('['), CharacterKey('1')}, true},
  };
  for (const LateCase& c : kCases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder(true);
    decoder.ExpectReplies();
    decoder.Feed(Esc(""), 0);
    EXPECT_FALSE(decoder.Next(60).has_value());
    decoder.Feed(c.after, 100);
    std::vector<Key> keys;
    while (std::optional<Key> key = decoder.Next(100)) keys.push_back(*key);
    while (std::optional<Key> key = decoder.Next(100 + KeyDecoder::kEscTimeoutMs)) keys.push_back(*key);
    EXPECT_EQ(Describe(keys), Describe(c.keys));
    EXPECT_EQ(decoder.ExpectingReplies(), c.expecting_after);
  }
  // The rest of a reply cut once more after its ESC [: it waits for the byte that tells.
  {
    KeyDecoder decoder(true);
    decoder.ExpectReplies();
    decoder.Feed(Esc(""), 0);
    decoder.Feed("[", 100);
    EXPECT_FALSE(decoder.Next(200).has_value());
    // No deadline runs here, so a caller that waits for input need not wake up by itself to finish
    // this [.
    EXPECT_FALSE(decoder.HasUnfinished());
    decoder.Feed("?62;22cz", 300);
    EXPECT_EQ(decoder.Next(300), CharacterKey('z'));
    EXPECT_FALSE(decoder.ExpectingReplies());
  }
  // A late Esc and [, and then the input ends: both are keys.
  {
    KeyDecoder decoder(true);
    decoder.ExpectReplies();
    decoder.Feed(Esc(""), 0);
    decoder.Feed("[", 100);
    decoder.Flush();
    EXPECT_EQ(decoder.Next(100), CharacterKey(27));
    EXPECT_EQ(decoder.Next(100), CharacterKey('['));
  }
  // Esc typed right before the sentinel came, in the same read.
  EXPECT_EQ(Describe(DecodeExpectingReplies(Esc("") + kSentinel + "z")), Describe({CharacterKey(27), CharacterKey('z')}));
  // After the sentinel: the usual Esc time.
  KeyDecoder decoder(true);
  decoder.ExpectReplies();
  decoder.Feed(kSentinel, 0);
  EXPECT_FALSE(decoder.Next(0).has_value());
  // The sentinel has ended the expecting, so this ESC falls due at 10 + kEscTimeoutMs and not
  // after the longer wait.
  decoder.Feed(Esc(""), 10);
  EXPECT_EQ(decoder.Deadline(), 10 + KeyDecoder::kEscTimeoutMs);
  EXPECT_EQ(decoder.Next(10 + KeyDecoder::kEscTimeoutMs), CharacterKey(27));
}

TEST(KeyDecoder, LoneEscWaitsForItsTimeExactly) {
  KeyDecoder decoder(true);
  decoder.Feed(Esc(""), 1000);
  EXPECT_FALSE(decoder.Next(1000).has_value());
  // The limit itself counts as run out: an ESC that came at 1000 is still open at 1049 and is a
  // key at 1050.
  EXPECT_FALSE(decoder.Next(1049).has_value());  // one millisecond before the limit
  EXPECT_TRUE(decoder.HasUnfinished());
  EXPECT_EQ(decoder.Deadline(), 1050);
  EXPECT_EQ(decoder.Next(1050), CharacterKey(27));  // at the limit
  EXPECT_FALSE(decoder.HasUnfinished());
  EXPECT_FALSE(decoder.Next(5000).has_value());
}

TEST(KeyDecoder, LetterSoonAfterEscIsAltLetter) {
  KeyDecoder decoder(true);
  decoder.Feed(Esc(""), 1000);
  EXPECT_FALSE(decoder.Next(1020).has_value());
  // 49 ms after the ESC is still in time. One millisecond later the same letter is a key of its
  // own, as the next test shows.
  decoder.Feed("q", 1049);
  EXPECT_EQ(decoder.Next(1049), (Key{KeyName::kAltLetter, 'q'}));
  EXPECT_FALSE(decoder.Next(2000).has_value());
}

TEST(KeyDecoder, LetterAtTheLimitFollowsAnEsc) {
  // No Next in between: the ESC's time ran out before the letter came, so it is Esc and then the letter.
  KeyDecoder decoder(true);
  decoder.Feed(Esc(""), 1000);
  decoder.Feed("q", 1050);
  EXPECT_EQ(decoder.Next(1050), CharacterKey(27));
  EXPECT_EQ(decoder.Next(1050), CharacterKey('q'));
}

TEST(KeyDecoder, SequenceSplitAcrossReads) {
  KeyDecoder decoder(true);
  decoder.Feed(Esc("[1;"), 0);
  EXPECT_FALSE(decoder.Next(30).has_value());
  decoder.Feed("5D", 30);
  EXPECT_EQ(decoder.Next(30), Named(KeyName::kCtrlLeft));
}

TEST(KeyDecoder, TruncatedSequenceLeavesNoTypedCharacters) {
  KeyDecoder decoder(true);
  decoder.Feed(Esc("[1;"), 0);
  // After this Other the decoder must have left the sequence. If it still held ESC [1; then the A
  // at 60 would complete a cursor key instead of being typed.
  EXPECT_EQ(decoder.Next(50), kOther);
  decoder.Feed("A", 60);
  EXPECT_EQ(decoder.Next(60), CharacterKey('A'));  // a key of its own, not the end of the old sequence
  EXPECT_FALSE(decoder.Next(200).has_value());
}

TEST(KeyDecoder, FlushEndsTheUnfinishedKeyAndResetDropsAll) {
  KeyDecoder decoder(true);
  decoder.Feed(Esc(""), 0);
  decoder.Flush();
  EXPECT_EQ(decoder.Next(0), CharacterKey(27));
  decoder.Feed("ab" + Esc("["), 0);
  // With no replies expected nothing is kept: the two letters and the open ESC [ all go, unlike
  // the reset in the middle of a reply.
  decoder.Reset();
  EXPECT_FALSE(decoder.Next(1000).has_value());
  EXPECT_EQ(decoder.HeldBytes(), 0u);
}

TEST(KeyDecoder, EndlessSequenceIsDroppedWithBoundedState) {
  struct Endless {
    const char* name;
    std::string start;
  };
  const Endless kEndless[] = {{"control sequence", Esc("[")}, {"SS3", Esc("O")}, {"Alt-prefixed", Esc("\x1b[")}};
  for (const Endless& e : kEndless) {
    SCOPED_TRACE(e.name);
    KeyDecoder decoder(true);
    std::vector<Key> keys;
    decoder.Feed(e.start, 0);
    for (int block = 0; block < 100; ++block) {
      // Blocks come 1 ms apart, so no gap reaches the Esc time, although the whole sequence lasts
      // 101 ms. Digits and semicolons alternate so that both long numbers and many empty
      // parameters are tried.
      decoder.Feed(std::string(100, block % 2 == 0 ? '1' : ';'), 1 + block);
      while (std::optional<Key> key = decoder.Next(1 + block)) keys.push_back(*key);
      EXPECT_LE(decoder.HeldBytes(), KeyDecoder::kMaxSequenceLength);
    }
    // The tilde is the final byte that ends the dropping and is swallowed with the sequence; x is
    // the first byte to be typed again.
    decoder.Feed("~x", 101);
    while (std::optional<Key> key = decoder.Next(101)) keys.push_back(*key);
    EXPECT_EQ(Describe(keys), Describe({kOther, CharacterKey('x')}));
  }
}

TEST(KeyDecoder, DroppingAnEndlessSequenceStopsWhenItsTimeRunsOut) {
  KeyDecoder decoder(true);
  // The overlong sequence gives its Other at once, without waiting for a final byte or a deadline.
  // The dropping that follows does have a time limit, so a 5 typed 100 ms later is a key and not
  // one more parameter.
  decoder.Feed(Esc("[") + std::string(1000, '1'), 0);
  EXPECT_EQ(decoder.Next(0), kOther);
  EXPECT_FALSE(decoder.Next(0).has_value());
  decoder.Feed("5", 100);
  EXPECT_EQ(decoder.Next(100), CharacterKey('5'));
}

TEST(KeyDecoder, EveryWellFormedControlSequenceIsOneNamedKey) {
  // ESC [ parameters final: whatever the parameters, one key comes out and it is never a typed character.
  std::mt19937 random(7);
  const std::string kParameterBytes = "0123456789;:<=>?";
  for (int round = 0; round < 2000; ++round) {
    std::string bytes = Esc("[");
    int length = static_cast<int>(random() % 8);
    for (int i = 0; i < length; ++i) bytes += kParameterBytes[random() % kParameterBytes.size()];
    // Gives 0x40 to 0x7E, the range of final bytes of a control sequence; DEL, 0x7F, stays out.
    // With no parameters this may also make ESC [[, the start of a Linux console key.
    bytes += static_cast<char>(0x40 + random() % 0x3F);
    SCOPED_TRACE(bytes.substr(1));
    std::vector<Key> keys = DecodeAll(bytes);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_NE(keys[0].name, KeyName::kCharacter);
  }
}

TEST(KeyDecoder, RandomBytesKeepTheStateBounded) {
  for (bool utf8 : {true, false}) {
    std::mt19937 random(utf8 ? 11 : 13);
    KeyDecoder decoder(utf8);
    int64_t now = 0;
    for (int round = 0; round < 3000; ++round) {
      std::string block;
      int length = 1 + static_cast<int>(random() % 24);
      for (int i = 0; i < length; ++i) {
        // Mostly the bytes of sequences, so that the decoder is deep inside them often.
        uint32_t pick = random() % 4;
        block += pick == 0 ? kEsc : pick == 1 ? "[O;1~"[random() % 5] : static_cast<char>(random() % 256);
      }
      // Steps of 0 to 79 ms fall on both sides of the Esc time, so unfinished sequences are
      // sometimes continued and sometimes run out.
      now += random() % 80;
      decoder.Feed(block, now);
      while (decoder.Next(now)) {
      }
      ASSERT_LE(decoder.HeldBytes(), KeyDecoder::kMaxSequenceLength);
    }
    // Whatever state the random bytes led to, the end of input must resolve it: once the remaining
    // keys are taken, no byte is held and no deadline is left.
    decoder.Flush();
    while (decoder.Next(now)) {
    }
    EXPECT_EQ(decoder.HeldBytes(), 0u);
    EXPECT_FALSE(decoder.HasUnfinished());
  }
}

// A complete character without a code gives no key, while one still unfinished when its time runs
// out gives Other. The heart and the eighth note are the glyphs of codes 3 and 13, so mapping them
// back would type Ctrl-C and Enter. The overlong C0 83 would likewise decode to 3, which is why it
// must be refused.
TEST(KeyDecoder, Utf8CharactersAreMappedToCodePage437) {
  ExpectCases({
      {"e acute", "\xc3\xa9", {CharacterKey(130)}},
      {"u umlaut amid letters", "a\xc3\xbc" "b", {CharacterKey('a'), CharacterKey(129), CharacterKey('b')}},
      {"no-break space", "\xc2\xa0", {CharacterKey(255)}},
      {"box drawing", "\xe2\x95\x94", {CharacterKey(201)}},
      {"euro sign has no code", "\xe2\x82\xac", {}},
      {"emoji has no code", "\xf0\x9f\x98\x80", {}},
      {"a symbol of a control code is not a key", "\xe2\x99\xa5\xe2\x99\xaa", {}},
      {"overlong Ctrl-C", "\xc0\x83", {}},
      {"encoded surrogate", "\xed\xa0\x80", {}},
      {"stray continuation byte", "\xa9", {}},
      {"lead byte broken off by a letter", "\xc3" "a", {CharacterKey('a')}},
      {"truncated at the end", "\xe2\x95", {kOther}},
      {"Alt with a non-ASCII character", Esc("\xc3\xa9"), {kOther}},
  });
}

TEST(KeyDecoder, Utf8CharacterSplitAcrossReads) {
  KeyDecoder decoder(true);
  // A lead byte waits for the rest like an unfinished sequence does. The second byte comes after
  // 10 ms, within the time, so the two make one character, code 130.
  decoder.Feed("\xc3", 0);
  EXPECT_FALSE(decoder.Next(10).has_value());
  decoder.Feed("\xa9", 10);
  EXPECT_EQ(decoder.Next(10), CharacterKey(130));
}

// The same two bytes that make code 130 with UTF-8 are here two keys, 195 and 169. Alt with a high
// byte is Other in both modes.
TEST(KeyDecoder, WithoutUtf8HighBytesAreTheirCodes) {
  ExpectCases({
      {"one high byte", "\xe9", {CharacterKey(0xe9)}},
      {"the bytes of a UTF-8 character", "\xc3\xa9", {CharacterKey(0xc3), CharacterKey(0xa9)}},
      {"Alt with a high byte", Esc("\xe9"), {kOther}},
  }, false);
}

}  // namespace
