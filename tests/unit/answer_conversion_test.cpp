// Tests of answer conversion: text answers cut out of the line, and real answers in every form with
// their values, plain failures and raised errors.
#include "console/answer_conversion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <optional>

#include "errors/run_time_error.h"

namespace {

// The error number a conversion raised, or nothing when it raised none.
template <typename Convert>
std::optional<int> RaisedNumber(Convert convert) {
  try {
    convert();
  } catch (const RunTimeError& error) {
    // EXPECT and not ASSERT, since a function that returns a value cannot use ASSERT; a wrong
    // group is reported and the number is still returned for comparison.
    EXPECT_EQ(error.key().group, kErrorGroup);
    return error.key().number;
  }
  // No number equals an empty optional, so a conversion that does not raise fails the caller's
  // comparison.
  return std::nullopt;
}

// Reals are compared by their bits, so +0 and -0 differ.
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

struct TextCase {
  const char* name;
  Text line;
  Text expected;
};

TEST(ConvertTextAnswer, CutsTheTextOutOfTheLine) {
  // Blanks are cut only outside quotes: " y " gives "y", while a quoted " a b " keeps its blanks.
  // A quote opens a quoted text only as the first character after the blanks, and an unclosed one
  // takes the rest of the line, trailing blank included.
  const TextCase kCases[] = {
      {"plain", "y", "y"},
      {"blanks before and after", " y ", "y"},
      {"empty line", "", ""},
      {"all blanks", "    ", ""},
      {"blanks inside stay", "a  b  ", "a  b"},
      {"quote inside is ordinary", "ab\"cd", "ab\"cd"},
      {"quoted with comma", "\"Smith, John\"", "Smith, John"},
      {"quoted keeps its blanks", "  \" a b \"  ", " a b "},
      {"lone quote", "\"", ""},
      {"empty quotes", "\"\"", ""},
      {"unclosed quote runs to the end", "\"abc, d ", "abc, d "},
      {"8-bit codes", "\x84\xff", "\x84\xff"},
  };
  for (const TextCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The expected text is wrapped in an optional, so an empty text differs from a failure: an
    // empty line must convert to "", not to no value.
    EXPECT_EQ(ConvertTextAnswer(c.line), std::optional<Text>(c.expected));
  }
}

TEST(ConvertTextAnswer, FailsOnASecondItemOrCharactersAfterTheQuote) {
  // A comma outside quotes starts a second item, which is refused, even with nothing before it or
  // after it. After a closing quote only blanks may follow, as the quoted row with trailing blanks
  // above shows.
  const TextCase kCases[] = {
      {"two items", "y,n", ""},
      {"unquoted comma", "Smith, John", ""},
      {"comma after blanks", "y ,", ""},
      {"lone comma", ",", ""},
      {"letter after closing quote", "\"a\"b", ""},
      {"comma after closing quote", "\"a\",", ""},
  };
  for (const TextCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConvertTextAnswer(c.line), std::nullopt);
  }
}

struct RealCase {
  const char* name;
  Text line;
  float expected;
};

// Decimal answers and the values they give.
constexpr float kOnePlusStep = 1.0f + FLT_EPSILON;
// Rows come in groups: blanks and signs, missing digits, exponents, ranges, rounding and type
// marks. Blanks between digits are skipped, so "1 2" is 12, and missing digits count as zero. A
// negative zero is expected as +0. A long mark checks the integer before it is rounded: 2147483647
// fits in 32 bits, though the nearest float is 2147483648.
const RealCase kDecimalCases[] = {
    {"empty line", "", 0.0f},
    {"only blanks", "   ", 0.0f},
    {"whole number", "12", 12.0f},
    {"blanks around", "  12   ", 12.0f},
    {"blank between digits", "1 2", 12.0f},
    {"blank in thousands", "1 000", 1000.0f},
    {"blank after minus", "- 5", -5.0f},
    {"plus sign", "+5", 5.0f},
    {"leading point", ".5", 0.5f},
    {"trailing point", "5.", 5.0f},
    {"nearest real", "3.7", 3.7f},
    {"lone minus", "-", 0.0f},
    {"lone plus", "+", 0.0f},
    {"lone point", ".", 0.0f},
    {"negative zero", "-0", 0.0f},
    {"negative zero with point", "-0.000", 0.0f},
    {"negative too small", "-1E-50", 0.0f},
    {"exponent without mantissa", "E5", 0.0f},
    {"lone exponent letter", "e", 0.0f},
    {"letter without digits", "1E", 1.0f},
    {"letter and sign without digits", "1E+", 1.0f},
    {"exponent", "1e3", 1000.0f},
    {"D exponent", "1D3", 1000.0f},
    {"negative exponent", "1d-2", 0.01f},
    {"blanks in exponent", "1.5 E 2", 150.0f},
    {"leading zeros", "000.00125", 0.00125f},
    {"largest accepted power", "1E38", 1e38f},
    {"negative large", "-1E38", -1e38f},
    {"above the largest real, rounds to it", "3.4028235E38", FLT_MAX},
    {"smallest denormal", "1.4E-45", 0x1p-149f},
    {"below the smallest denormal", "1E-46", 0.0f},
    {"exponent far below", "1E-99999999999", 0.0f},
    {"zero with huge exponent", "0E99999", 0.0f},
    // Taken to a double first: this rounds to the double 1 + 2^-24, a tie that goes to the even real 1.
    {"double then single rounding", "1.00000005960464478", 1.0f},
    // Only 18 digits count: the 19th would lift the double past 1 + 2^-24 and the real to 1 + 2^-23.
    {"19th digit counts as zero", "1.000000059604644887", 1.0f},
    {"just above the tie", "1.0000000596046449", kOnePlusStep},
    {"integer mark", "5%", 5.0f},
    {"integer mark lowest", "-32768%", -32768.0f},
    {"integer mark highest", "32767%", 32767.0f},
    {"long mark", "5&", 5.0f},
    {"long mark highest", "2147483647&", 2147483648.0f},
    {"long mark lowest", "-2147483648&", -2147483648.0f},
    {"single mark", "5.5!", 5.5f},
    {"double mark", "1E3#", 1000.0f},
    {"blank before mark", "5 %", 5.0f},
    {"mark on no digits", "%", 0.0f},
};

TEST(ConvertRealAnswer, ReadsDecimalNumbers) {
  for (const RealCase& c : kDecimalCases) {
    SCOPED_TRACE(c.name);
    std::optional<float> real = ConvertRealAnswer(c.line);
    // ASSERT ends the test here, because the lines below read the value of the optional.
    ASSERT_TRUE(real.has_value());
    // Compares bit patterns, so -0 for +0 or a neighbouring float fails; EXPECT_EQ on the floats
    // would take -0 and +0 as equal.
    EXPECT_EQ(Bits(*real), Bits(c.expected)) << *real;
  }
}

// Hexadecimal and octal answers.
const RealCase kBasedCases[] = {
    {"hexadecimal", "&H10", 16.0f},
    {"lower case digits", "&hff", 255.0f},
    {"16-bit minus one", "&HFFFF", -1.0f},
    {"16-bit lowest", "&H8000", -32768.0f},
    {"16-bit highest", "&H7FFF", 32767.0f},
    {"long mark keeps it unsigned", "&HFFFF&", 65535.0f},
    {"past 16 bits", "&H10000", 65536.0f},
    {"32-bit minus one", "&HFFFFFFFF", -1.0f},
    {"32-bit lowest", "&H80000000", -2147483648.0f},
    {"32-bit minus one with long mark", "&HFFFFFFFF&", -1.0f},
    {"leading zeros are not bits", "&H0000000000001", 1.0f},
    {"octal", "&O17", 15.0f},
    {"octal lower case", "&o17", 15.0f},
    {"octal by digit", "&17", 15.0f},
    {"octal 32-bit minus one", "&O37777777777", -1.0f},
    {"prefix without digits", "&H", 0.0f},
    {"octal prefix without digits", "&O", 0.0f},
    {"lone ampersand", "&", 0.0f},
    {"minus after prefix", "&H-10", -16.0f},
    {"plus after prefix", "&H+10", 16.0f},
    {"minus on 16-bit minus one", "&H-FFFF", 1.0f},
    {"minus zero", "&H-0", 0.0f},
    {"integer mark on minus one", "&HFFFF%", -1.0f},
    {"single mark", "&H10!", 16.0f},
    {"blanks around", "  &H10   ", 16.0f},
};

TEST(ConvertRealAnswer, ReadsHexadecimalAndOctalNumbers) {
  // The width decides the sign: without a long mark, FFFF fills 16 bits and is 65535 - 65536 = -1,
  // while 10000 needs 17 bits and stays 65536. A long mark keeps FFFF at 65535, but FFFFFFFF is -1
  // either way. A minus after the prefix applies after that reading, so &H-FFFF is 1.
  for (const RealCase& c : kBasedCases) {
    SCOPED_TRACE(c.name);
    std::optional<float> real = ConvertRealAnswer(c.line);
    ASSERT_TRUE(real.has_value());
    EXPECT_EQ(Bits(*real), Bits(c.expected)) << *real;
  }
}

struct FailingCase {
  const char* name;
  Text line;
};

TEST(ConvertRealAnswer, FailsWhenSomethingFollowsTheNumber) {
  // The rules differ by base: "1 2" is a number, but a blank inside a hexadecimal number or
  // straight after its prefix fails. The sign belongs after the prefix, so "-&H10" fails and
  // "&H-10" does not. "1E" may end without exponent digits, yet "12 dog" fails because letters
  // follow the d.
  const FailingCase kCases[] = {
      {"letters", "abc"},
      {"letters after blank", "12 abc"},
      {"second number", "5,6"},
      {"second point", "1.2.3"},
      {"point after exponent", "1E5.5"},
      {"digit after mark", "5!5"},
      {"two marks", "5%%"},
      {"quoted", "\"5\""},
      {"quote after", "5\""},
      {"two signs", "- - 5"},
      {"non-digit after exponent letter", "12 dog"},
      {"sign before ampersand", "-&H10"},
      {"hexadecimal bad digit", "&H1G"},
      {"blank after prefix", "&H 10"},
      {"blank inside hexadecimal", "&H1 0"},
      {"blank before mark of hexadecimal", "&H10 %"},
      {"octal bad digit", "&O8"},
      {"octal by digit bad digit", "&19"},
      {"unknown prefix", "&X1"},
  };
  for (const FailingCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConvertRealAnswer(c.line), std::nullopt);
  }
}

struct RaisingCase {
  const char* name;
  Text line;
  int error;
};

TEST(ConvertRealAnswer, RaisesOverflowAndTypeMismatch) {
  // Overflow is found before the mark is looked at, so "1E39%" is an overflow, and a mark is
  // checked before trailing text, so "5.5% x" raises instead of failing. An integer mark refuses a
  // point or exponent even for a whole value such as 5E0. For based numbers the check comes after
  // the sign: &H8000 is -32768, and its negation 32768 no longer fits in signed 16 bits.
  const RaisingCase kCases[] = {
      {"beyond the reals", "1E39", kOverflow},
      {"beyond the reals negative", "-1E39", kOverflow},
      {"rounds to infinity", "3.4028236E38", kOverflow},
      {"beyond the doubles", "1E309", kOverflow},
      {"huge exponent", "1E99999999999", kOverflow},
      {"many digits", "9999999999999999999999999999999999999999", kOverflow},
      {"overflow before mark", "1E39%", kOverflow},
      {"hexadecimal past 32 bits", "&H100000000", kOverflow},
      {"octal past 32 bits", "&O40000000000", kOverflow},
      {"integer mark out of range", "40000%", kTypeMismatch},
      {"integer mark just above", "32768%", kTypeMismatch},
      {"integer mark just below", "-32769%", kTypeMismatch},
      {"integer mark with point", "5.5%", kTypeMismatch},
      {"integer mark with trailing point", "5.%", kTypeMismatch},
      {"integer mark with exponent", "5E0%", kTypeMismatch},
      {"long mark out of range", "2147483648&", kTypeMismatch},
      {"long mark with point", "1.5&", kTypeMismatch},
      {"integer mark on 65536", "&H10000%", kTypeMismatch},
      {"integer mark on minus lowest", "&H-8000%", kTypeMismatch},
      {"long mark on minus lowest", "&H-80000000&", kTypeMismatch},
      {"mark checked before what follows", "5.5% x", kTypeMismatch},
  };
  for (const RaisingCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RaisedNumber([&] { ConvertRealAnswer(c.line); }), std::optional<int>(c.error));
  }
}

}  // namespace
