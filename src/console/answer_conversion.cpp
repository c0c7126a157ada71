// Answer conversion: cuts a text answer out of an answer line, and reads a real answer in decimal,
// hexadecimal or octal form with its type mark, range checks and rounding to a 4-byte real.
#include "console/answer_conversion.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "errors/run_time_error.h"

namespace {

constexpr char kBlank = ' ';
constexpr char kQuote = '"';
constexpr char kComma = ',';
constexpr int kEndOfLine = -1;
constexpr size_t kSignificantDigits = 18;
// Exponents are counted up to here only: beyond it every mantissa overflows or vanishes anyway.
constexpr long kExponentCap = 1000000;
// The smallest magnitude that rounds to infinity as a 4-byte real: the largest real plus half its step.
constexpr double kRealOverflowThreshold = 0x1.ffffffp127;
constexpr uint64_t kLargestBasedValue = 0xFFFFFFFF;

// A decimal number as written: its sign, up to 18 significant digits and the power of ten they are scaled by.
struct DecimalNumber {
  bool negative = false;
  bool has_point = false;
  bool has_exponent = false;
  std::string significant;
  long scale = 0;  // the number is significant * 10^scale
};

// Walks an answer line; the decimal form reads it with blanks skipped, the based forms without.
class LineReader {
 public:
  explicit LineReader(const Text& line) : line_(line) {}

  // The next character, blanks skipped first; kEndOfLine at the end.
  int PeekSkippingBlanks() {
    while (pos_ < line_.size() && line_[pos_] == kBlank) ++pos_;
    return Peek();
  }
  // The next character as it stands; kEndOfLine at the end.
  int Peek() const {
    return pos_ < line_.size() ? static_cast<unsigned char>(line_[pos_]) : kEndOfLine;
  }
  void Advance() { ++pos_; }
  // Whether nothing but blanks is left.
  bool OnlyBlanksLeft() const { return line_.find_first_not_of(kBlank, pos_) == Text::npos; }

 private:
  const Text& line_;
  size_t pos_ = 0;
};

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// The value of c as a digit of base 8 or 16, or -1 when it is none.
int DigitValue(int c, int base) {
  int value = -1;
  if (IsDigit(c)) value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value < base ? value : -1;
}

// Adds one mantissa digit: leading zeros only move the scale, digits past the 18th count as zeros.
void AddMantissaDigit(DecimalNumber& number, int digit, bool after_point) {
  if (number.significant.empty() && digit == '0') {
    if (after_point) --number.scale;
    return;
  }
  if (number.significant.size() < kSignificantDigits) {
    number.significant.push_back(static_cast<char>(digit));
    if (after_point) --number.scale;
  } else if (!after_point) {
    ++number.scale;
  }
}

// Reads the exponent after its letter: an optional sign and digits, none meaning 0.
long ReadExponent(LineReader& reader) {
  bool negative = false;
  int c = reader.PeekSkippingBlanks();
  if (c == '+' || c == '-') {
    negative = c == '-';
    reader.Advance();
  }
  long exponent = 0;
  for (c = reader.PeekSkippingBlanks(); IsDigit(c); c = reader.PeekSkippingBlanks()) {
    if (exponent < kExponentCap) exponent = exponent * 10 + (c - '0');
    reader.Advance();
  }
  return negative ? -exponent : exponent;
}

// Reads sign, mantissa and exponent of a decimal number, blanks anywhere inside ignored.
DecimalNumber ReadDecimalNumber(LineReader& reader) {
  DecimalNumber number;
  int c = reader.PeekSkippingBlanks();
  if (c == '+' || c == '-') {
    number.negative = c == '-';
    reader.Advance();
  }
  for (c = reader.PeekSkippingBlanks(); IsDigit(c) || (c == '.' && !number.has_point);
       c = reader.PeekSkippingBlanks()) {
    if (c == '.') {
      number.has_point = true;
    } else {
      AddMantissaDigit(number, c, number.has_point);
    }
    reader.Advance();
  }
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    number.has_exponent = true;
    reader.Advance();
    number.scale += ReadExponent(reader);
  }
  return number;
}

// The value of a decimal number, correctly rounded to a double (infinite when beyond the doubles).
double DecimalValue(const DecimalNumber& number) {
  if (number.significant.empty()) return 0.0;
  // Digits and an exponent with no decimal point: the C library reads this form alike in every locale.
  const std::string cleaned = number.significant + "e" + std::to_string(number.scale);
  const double magnitude = std::strtod(cleaned.c_str(), nullptr);
  return number.negative ? -magnitude : magnitude;
}

// Takes a type mark if one stands next: "!" and "#" change nothing, "%" and "&" need a whole number in
// their range and a number written without point and exponent; raises kTypeMismatch when the mark does not fit.
void ReadTypeMark(LineReader& reader, int mark, double value, bool written_whole) {
  if (mark == '!' || mark == '#') {
    reader.Advance();
  } else if (mark == '%' || mark == '&') {
    reader.Advance();
    const bool fits = mark == '%' ? value >= -32768.0 && value <= 32767.0
                                  : value >= -2147483648.0 && value <= 2147483647.0;
    if (!written_whole || !fits) RaiseError(kTypeMismatch);
  }
}

// Reads a hexadecimal (&H) or octal (&O, & and a digit) number with its type mark; raises kOverflow past 32 bits.
double ReadBasedNumber(LineReader& reader) {
  reader.Advance();  // the "&"
  int base = 8;
  int c = reader.Peek();
  if (c == 'H' || c == 'h') base = 16;
  if (c == 'H' || c == 'h' || c == 'O' || c == 'o') reader.Advance();
  bool negative = false;
  c = reader.Peek();
  if (c == '+' || c == '-') {
    negative = c == '-';
    reader.Advance();
  }
  uint64_t digits = 0;
  for (int digit = DigitValue(reader.Peek(), base); digit >= 0; digit = DigitValue(reader.Peek(), base)) {
    digits = digits * base + digit;
    if (digits > kLargestBasedValue) RaiseError(kOverflow);
    reader.Advance();
  }
  const int mark = reader.Peek();
  // Below 65536 and without the "&" mark the digits are a 16-bit two's-complement number.
  const double unsigned_read = digits < 65536 && mark != '&'
                                   ? static_cast<int16_t>(digits)
                                   : static_cast<int32_t>(static_cast<uint32_t>(digits));
  const double value = negative ? -unsigned_read : unsigned_read;
  ReadTypeMark(reader, mark, value, true);
  return value;
}

// The 4-byte real nearest to value; raises kOverflow when that is beyond the largest real. Zero is always +0.
float ToReal(double value) {
  if (!(value > -kRealOverflowThreshold && value < kRealOverflowThreshold)) RaiseError(kOverflow);
  const float real = static_cast<float>(value);
  return real == 0.0f ? 0.0f : real;
}

}  // namespace

std::optional<Text> ConvertTextAnswer(const Text& line) {
  const size_t start = line.find_first_not_of(kBlank);
  if (start == Text::npos) return Text();
  if (line[start] == kQuote) {
    const size_t close = line.find(kQuote, start + 1);
    if (close == Text::npos) return line.substr(start + 1);
    if (line.find_first_not_of(kBlank, close + 1) != Text::npos) return std::nullopt;
    return line.substr(start + 1, close - start - 1);
  }
  if (line.find(kComma, start) != Text::npos) return std::nullopt;
  Text text = line.substr(start);
  text.erase(text.find_last_not_of(kBlank) + 1);
  return text;
}

std::optional<float> ConvertRealAnswer(const Text& line) {
  LineReader reader(line);
  float real = 0.0f;
  if (reader.PeekSkippingBlanks() == '&') {
    real = ToReal(ReadBasedNumber(reader));
  } else {
    const DecimalNumber number = ReadDecimalNumber(reader);
    const double value = DecimalValue(number);
    real = ToReal(value);
    ReadTypeMark(reader, reader.PeekSkippingBlanks(), value,
                 !number.has_point && !number.has_exponent);
  }
  if (!reader.OnlyBlanksLeft()) return std::nullopt;
  return real;
}
