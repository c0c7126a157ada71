// Tests of the code page 437 glyph table, its reverse for typed characters, and UTF-8 encoding.
#include "platform/shared/vt/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(Cp437ToUnicode, ShowsThePcGlyphs) {
  struct Case { uint8_t code; char32_t glyph; };
  constexpr Case kCases[] = {
      {0, U' '},           // an empty cell shows as a blank
      {1, U'\u263A'},      // white smiling face
      {8, U'\u25D8'},      // backspace shows its glyph
      {13, U'\u266A'},     // eighth note
      {27, U'\u2190'},     // left arrow
      {'A', U'A'},         {'~', U'~'},
      {127, U'\u2302'},    // house
      {0x80, U'\u00C7'},   {0x9E, U'\u20A7'},  {0xB0, U'\u2591'},
      {0xC9, U'\u2554'},   {0xDB, U'\u2588'},  {0xE1, U'\u00DF'},
      {0xE6, U'\u00B5'},   {0xFE, U'\u25A0'},
      {0xFF, U'\u00A0'},   // no-break space
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    EXPECT_EQ(Cp437ToUnicode(c.code), c.glyph);
  }
}

TEST(Cp437ToUnicode, GlyphsAreDistinctPrintableCharacters) {
  std::set<char32_t> seen;
  for (int code = 1; code < 256; ++code) {
    SCOPED_TRACE(code);
    char32_t glyph = Cp437ToUnicode(static_cast<uint8_t>(code));
    EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F && !(glyph >= 0x80 && glyph < 0xA0));
    EXPECT_TRUE(seen.insert(glyph).second);
  }
}

TEST(Cp437FromUnicode, EveryGlyphGivesItsCode) {
  for (int code = 1; code < 256; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Cp437FromUnicode(Cp437ToUnicode(static_cast<uint8_t>(code))), code);
  }
}

TEST(Cp437FromUnicode, AsciiIsItselfAndUnknownCharactersHaveNoCode) {
  for (char32_t c = 0x20; c < 0x7F; ++c) EXPECT_EQ(Cp437FromUnicode(c), static_cast<uint8_t>(c));
  EXPECT_EQ(Cp437FromUnicode(U'\x7F'), 0x7F);   // the key Backspace sends, not the house
  EXPECT_EQ(Cp437FromUnicode(U'\u20AC'), std::nullopt);   // euro sign
  EXPECT_EQ(Cp437FromUnicode(U'\u4E2D'), std::nullopt);
  EXPECT_EQ(Cp437FromUnicode(U'\U0001F600'), std::nullopt);
}

TEST(AppendUtf8, EncodesEachLength) {
  struct Case { char32_t character; std::string bytes; };
  const Case kCases[] = {
      {U'A', "A"},
      {U'\u00E9', "\xC3\xA9"},
      {U'\u2591', "\xE2\x96\x91"},
      {U'\U0001F600', "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.character));
    std::string out = "x";
    AppendUtf8(out, c.character);
    EXPECT_EQ(out, "x" + c.bytes);
  }
}

}  // namespace
