// Fuzz target of the answer conversion: any line of up to 255 bytes is converted as a text answer and as
// a real answer. Only 6 "Overflow" and 13 "Type mismatch" may be raised; the results are checked
// against the answer syntax (a reference reading of the plain number forms, blanks inside a decimal
// number ignored, the text cut out of the line).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "console/answer_conversion.h"
#include "errors/run_time_error.h"
#include "fuzz_support.h"

namespace {

constexpr size_t kLongestAnswer = 255;
constexpr double kRealOverflowThreshold = 0x1.ffffffp127;

// What a conversion gave: a value, a plain failure, or a raised error with its number.
struct Outcome {
  enum class Kind : uint8_t { kValue, kFailure, kError } kind = Kind::kFailure;
  float value = 0.0f;
  int error = 0;
  bool operator==(const Outcome& other) const {
    if (kind != other.kind) return false;
    if (kind == Kind::kValue) return std::memcmp(&value, &other.value, sizeof value) == 0;
    return kind != Kind::kError || error == other.error;
  }
};

Outcome Value(float value) { return Outcome{Outcome::Kind::kValue, value, 0}; }
Outcome Error(int number) { return Outcome{Outcome::Kind::kError, 0.0f, number}; }

// Converts a real answer; a raised error other than 6 or 13 stops the run.
Outcome RealOutcome(const Text& line) {
  try {
    std::optional<float> real = ConvertRealAnswer(line);
    return real ? Value(*real) : Outcome{};
  } catch (const RunTimeError& error) {
    int number = ErrorNumberOf(error);
    Require(number == kOverflow || number == kTypeMismatch, "a real answer raises only 6 or 13");
    return Error(number);
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of c as a digit of base 8 or 16, or -1.
int DigitIn(char c, int base) {
  int value = -1;
  if (IsDigit(c)) value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value < base ? value : -1;
}

// Whether a type mark fits a value: "%" the 16-bit range, "&" the 32-bit range, written as a whole number.
bool MarkFits(char mark, double value, bool written_whole) {
  if (mark == '%') return written_whole && value >= -32768.0 && value <= 32767.0;
  if (mark == '&') return written_whole && value >= -2147483648.0 && value <= 2147483647.0;
  return true;
}

bool IsMark(char c) { return c == '!' || c == '#' || c == '%' || c == '&'; }

// A 4-byte real as the answer gives it: zero is always +0.
float Real(double value) {
  float real = static_cast<float>(value);
  return real == 0.0f ? 0.0f : real;
}

// The reference reading of a hexadecimal or octal answer that starts at the "&" at position at;
// nothing when the line does not have the plain form (then only failure or an error may come).
std::optional<Outcome> ReferenceBased(const Text& line, size_t at) {
  size_t pos = at + 1;
  int base = 8;
  if (pos < line.size() && (line[pos] == 'H' || line[pos] == 'h')) base = 16;
  if (pos < line.size() && (line[pos] == 'H' || line[pos] == 'h' || line[pos] == 'O' || line[pos] == 'o')) ++pos;
  bool negative = pos < line.size() && line[pos] == '-';
  if (pos < line.size() && (line[pos] == '-' || line[pos] == '+')) ++pos;
  uint64_t digits = 0;
  for (; pos < line.size() && DigitIn(line[pos], base) >= 0; ++pos) {
    digits = digits * base + DigitIn(line[pos], base);
    if (digits > 0xFFFFFFFFu) return Error(kOverflow);
  }
  char mark = pos < line.size() && IsMark(line[pos]) ? line[pos] : '\0';
  if (mark != '\0') ++pos;
  if (line.find_first_not_of(' ', pos) != Text::npos) return std::nullopt;
  double read = digits < 65536 && mark != '&' ? static_cast<int16_t>(digits)
                                              : static_cast<int32_t>(static_cast<uint32_t>(digits));
  double value = negative ? -read : read;
  if (!MarkFits(mark, value, true)) return Error(kTypeMismatch);
  return Value(Real(value));
}

// The reading of a decimal answer with its blanks removed, when it has the plain form: sign, digits
// with one point, exponent, one type mark, nothing after.
struct DecimalReading {
  bool plain = false;
  std::optional<Outcome> expected;  // none when two errors apply at once (either may come first)
};

// Reads the exponent digits after the letter at pos: an optional sign and digits, none meaning 0; the
// value is held within +-100000, beyond which every mantissa overflows or vanishes anyway.
long ReadExponent(const Text& packed, size_t& pos) {
  bool negative = pos < packed.size() && packed[pos] == '-';
  if (pos < packed.size() && (packed[pos] == '-' || packed[pos] == '+')) ++pos;
  long exponent = 0;
  for (; pos < packed.size() && IsDigit(packed[pos]); ++pos) {
    exponent = std::min(exponent * 10 + (packed[pos] - '0'), 100000L);
  }
  return negative ? -exponent : exponent;
}

// The magnitude of digits * 10^scale with only the first 18 significant digits used.
double Magnitude(std::string digits, long scale) {
  digits.erase(0, digits.find_first_not_of('0'));
  if (digits.empty()) return 0.0;
  if (digits.size() > 18) {
    scale += static_cast<long>(digits.size() - 18);
    digits.resize(18);
  }
  return std::strtod((digits + "e" + std::to_string(scale)).c_str(), nullptr);
}

// The reference reading of a decimal answer whose blanks were removed.
DecimalReading ReferenceDecimal(const Text& packed) {
  size_t pos = 0;
  bool negative = pos < packed.size() && packed[pos] == '-';
  if (pos < packed.size() && (packed[pos] == '-' || packed[pos] == '+')) ++pos;
  std::string mantissa;
  long fraction_digits = 0;
  bool point = false;
  for (; pos < packed.size() && (IsDigit(packed[pos]) || (packed[pos] == '.' && !point)); ++pos) {
    if (packed[pos] == '.') {
      point = true;
    } else {
      mantissa.push_back(packed[pos]);
      if (point) ++fraction_digits;
    }
  }
  bool exponent_letter = pos < packed.size() && std::string("EeDd").find(packed[pos]) != std::string::npos;
  long exponent = exponent_letter ? ReadExponent(packed, ++pos) : 0;
  char mark = pos < packed.size() && IsMark(packed[pos]) ? packed[pos] : '\0';
  if (mark != '\0') ++pos;
  DecimalReading reading;
  if (pos != packed.size()) return reading;
  reading.plain = true;
  double magnitude = Magnitude(mantissa, exponent - fraction_digits);
  double value = negative ? -magnitude : magnitude;
  bool overflow = !(std::fabs(value) < kRealOverflowThreshold);
  bool misfit = !MarkFits(mark, value, !point && !exponent_letter);
  if (overflow && misfit) return reading;
  reading.expected = overflow ? Error(kOverflow) : misfit ? Error(kTypeMismatch) : Value(Real(value));
  return reading;
}

// The line without any blank.
Text WithoutBlanks(const Text& line) {
  Text packed;
  for (char c : line) {
    if (c != ' ') packed.push_back(c);
  }
  return packed;
}

// Checks the real answer of a line against the reference readings and the general rules.
void CheckRealAnswer(const Text& line) {
  Outcome outcome = RealOutcome(line);
  if (outcome.kind == Outcome::Kind::kValue) {
    Require(std::isfinite(outcome.value), "a real answer is finite");
    Require(!(outcome.value == 0.0f && std::signbit(outcome.value)), "a zero answer is +0");
  }
  if (outcome.kind == Outcome::Kind::kError && outcome.error == kTypeMismatch) {
    Require(line.find_first_of("%&") != Text::npos, "13 comes only with a % or & mark");
  }
  if (line.find_first_of("0123456789abcdefABCDEF") == Text::npos && outcome.kind == Outcome::Kind::kValue) {
    Require(outcome.value == 0.0f, "an answer without digits is 0");
  }
  size_t start = line.find_first_not_of(' ');
  DecimalReading reading;
  if (start != Text::npos && line[start] == '&') {
    reading.expected = ReferenceBased(line, start);
    reading.plain = reading.expected.has_value();
  } else {
    Text packed = WithoutBlanks(line);
    Require(RealOutcome(packed) == outcome, "blanks inside a decimal answer are ignored");
    reading = ReferenceDecimal(packed);
  }
  if (!reading.plain) {
    Require(outcome.kind != Outcome::Kind::kValue, "an answer of another form is no value");
  } else if (reading.expected) {
    Require(*reading.expected == outcome, "a plain number reads as the answer syntax says");
  }
}

// Checks the text answer of a line: a piece of the line, cut as the answer syntax says.
void CheckTextAnswer(const Text& line) {
  std::optional<Text> text = ConvertTextAnswer(line);
  size_t start = line.find_first_not_of(' ');
  bool quoted = start != Text::npos && line[start] == '"';
  if (!text) {
    Require(line.find_first_of(quoted ? "\"" : ",") != Text::npos, "a text answer fails only at a comma or quote");
    return;
  }
  Require(text->size() <= line.size(), "a text answer is never longer than its line");
  Require(line.find(*text) != Text::npos, "a text answer is a piece of its line");
  if (start == Text::npos) {
    Require(text->empty(), "a blank line gives the empty text");
  } else if (quoted) {
    Require(text->find('"') == Text::npos, "a quoted answer holds no quote");
  } else {
    Require(text->find(',') == Text::npos, "an unquoted answer holds no comma");
    Require(!text->empty() && text->front() != ' ' && text->back() != ' ', "an unquoted answer is trimmed");
    Require(line.find(',') == Text::npos, "an unquoted answer with a comma fails");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Text line(reinterpret_cast<const char*>(data), size < kLongestAnswer ? size : kLongestAnswer);
  CheckTextAnswer(line);
  CheckRealAnswer(line);
  return 0;
}
