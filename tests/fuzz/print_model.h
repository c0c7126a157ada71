// The print rules as the print statement fuzz target reads them, for checking: the ItemFitRule, the
// characters of integer items, the FormatText with its fields, and redirected screen bytes.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/print_statements.h"
#include "console/text.h"
#include "errors/run_time_error.h"

constexpr int kScreenWidth = 80;
constexpr int kUnlimited = 255;
constexpr int kLongestFittingItem = 255;
constexpr int kMaxFieldDigits = 24;
constexpr char kLineEnd = '\r';

// The FormatText of a statement as the print rules read it: literals put, runs of '#' the fields.
struct FormatModel {
  Text format;
  size_t position = 0;
  int pending = 0;

  // Puts the literals up to the next field, which becomes pending; false for a field over 24 digits.
  bool Scan(std::string& codes) {
    while (position < format.size() && format[position] != '#') codes.push_back(format[position++]);
    if (position == format.size()) {
      pending = 0;
      return true;
    }
    size_t end = format.find_first_not_of('#', position);
    if (end == Text::npos) end = format.size();
    if (end - position > static_cast<size_t>(kMaxFieldDigits)) return false;
    pending = static_cast<int>(end - position);
    position = end;
    return true;
  }
  // Makes sure a field is pending, scanning from the start; false when the format gives none.
  bool TakeField(std::string& codes) {
    if (pending != 0) return true;
    position = 0;
    return Scan(codes) && pending != 0;
  }
};

// What an operation must do: the codes it puts to the statement's target (when known) and the error
// it must raise (0 for none).
struct Expected {
  std::string codes;
  bool codes_known = true;
  int error = 0;
};

// The codes of an unformatted item: a line end first when the ItemFitRule says it does not fit and the
// line is not empty, the item itself, and a line end for the end separator.
inline std::string UnformattedCodes(std::string_view item, int width, int column, Separator separator) {
  size_t length = item.size();
  bool fits = width == kUnlimited || length == 0 ||
              (length <= static_cast<size_t>(kLongestFittingItem) && column <= width &&
               static_cast<size_t>(width - column) >= length);
  std::string codes;
  if (!fits && column != 0) codes.push_back(kLineEnd);
  codes += item;
  if (separator == Separator::kEnd) codes.push_back(kLineEnd);
  return codes;
}

// The characters of an unformatted integer item: sign position, digits, one blank.
inline std::string IntegerCharacters(int64_t value) {
  return std::string(value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
}

// The digits of a real's magnitude rounded to a whole number, a half or more away from zero.
inline std::string RoundedDigits(float value) {
  char digits[64];
  int length = std::snprintf(digits, sizeof digits, "%.0f", std::floor(std::fabs(static_cast<double>(value)) + 0.5));
  return std::string(digits, length > 0 ? static_cast<size_t>(length) : 0);
}

// The codes of a number under the statement's format: the field's layout between the literals; 5 when
// the format gives no field or one over 24 digits.
inline Expected FormattedNumber(FormatModel& format, bool negative, const std::string& digits, Separator separator) {
  Expected expected;
  if (!format.TakeField(expected.codes)) {
    expected.error = kIllegalFunctionCall;
    return expected;
  }
  size_t needed = digits.size() + (negative ? 1 : 0);
  size_t field = static_cast<size_t>(format.pending);
  if (needed <= field) {
    expected.codes.append(field - needed, ' ');
  } else {
    expected.codes.push_back('%');
  }
  if (negative) expected.codes.push_back('-');
  expected.codes += digits;
  format.pending = 0;
  if (!format.Scan(expected.codes)) {
    expected.error = kIllegalFunctionCall;
    return expected;
  }
  if (separator == Separator::kEnd) expected.codes.push_back(kLineEnd);
  return expected;
}

// The bytes redirected standard output gets for codes put to the screen, moving column along: 13 and
// 10 as 13, 10 (column 0), 0 dropped, 9 to the next multiple of 8, any other code one column.
inline std::string Redirected(std::string_view codes, int& column) {
  std::string bytes;
  for (unsigned char code : codes) {
    if (code == 0) continue;
    if (code == 10 || code == 13) {
      bytes += "\r\n";
      column = 0;
      continue;
    }
    bytes.push_back(static_cast<char>(code));
    column = code == 9 ? (column / 8 + 1) * 8 : column + 1;
  }
  return bytes;
}

