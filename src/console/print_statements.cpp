// Print statements: which characters each item makes, where line ends go, moves to a column and the
// formatted number fields, put through the statement's PrintTarget (the screen, a Channel, the printer).
#include "console/print_statements.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/screen_output.h"
#include "errors/run_time_error.h"

namespace {

// The screen's characters per line for print statements.
constexpr int kScreenPrintWidth = 80;
// A target width that means "no limit".
constexpr int kUnlimitedWidth = 255;
// Items of this many characters never fit a limited line.
constexpr int kLongestFittingItem = 255;
// A FormattedNumberField holds at most this many digit positions.
constexpr int kMaxFieldDigits = 24;
constexpr char kFieldMark = '#';
constexpr char kOverflowMark = '%';

// The decimal digits of a magnitude, with no leading zeros ("0" for zero).
Text MagnitudeDigits(int64_t value) { return std::to_string(value < 0 ? -value : value); }

// Room for the characters of an unformatted integer item of any width: sign position, up to 20 digits,
// one blank.
using IntegerRoom = std::array<char, 24>;

// Writes the characters of an integer item at the end of room and gives them (the caller's room, so
// that nothing points into a copy).
std::string_view IntegerChars(int64_t value, IntegerRoom& room) {
  char* const end = room.data() + room.size();
  char* start = end;
  *--start = ' ';
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    *--start = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  *--start = value < 0 ? '-' : ' ';
  return std::string_view(start, static_cast<size_t>(end - start));
}

Text IntegerCharacters(int64_t value) {
  IntegerRoom room;
  return Text(IntegerChars(value, room));
}

// The digits of a real's magnitude rounded to a whole number, a half or more away from zero. The
// fraction is compared on the value's exact decimal expansion, which a double holds for every real.
Text RoundedRealDigits(float value) {
  double magnitude = std::fabs(static_cast<double>(value));
  double whole = std::floor(magnitude);
  if (magnitude - whole >= 0.5) whole += 1.0;
  char digits[64];
  int length = std::snprintf(digits, sizeof digits, "%.0f", whole);
  return Text(digits, length > 0 ? static_cast<size_t>(length) : 0);
}

// The ItemFitRule: whether an item of length characters fits at column of a line of width characters.
bool ItemFits(size_t length, int width, int column) {
  if (width == kUnlimitedWidth || length == 0) return true;
  if (length > static_cast<size_t>(kLongestFittingItem) || column > width) return false;
  return static_cast<size_t>(width - column) >= length;
}

}  // namespace

// The characters of an unformatted integer item: sign position, digits, one blank.
Text IntegerText(int16_t value) { return IntegerCharacters(value); }

void PrintStatements::ScreenTarget::PutChar(uint8_t code) { screen_.PutScreenChar(code); }
void PrintStatements::ScreenTarget::PutLineEnd() { screen_.PutScreenChar(13); }
int PrintStatements::ScreenTarget::Column() { return screen_.Column(); }
int PrintStatements::ScreenTarget::Width() { return kScreenPrintWidth; }

PrintStatements::PrintStatements(ScreenOutput& screen, ChannelTargets& channels)
    : channels_(channels), screen_target_(screen) {}

// Begins a statement on an open output Channel (kBadFileNameOrNumber when not open or out of range,
// kBadFileMode when open for reading).
void PrintStatements::PrintToChannel(int16_t channel, SourceLocation where) {
  const CallScope call(where);
  target_ = &channels_.SelectForPrint(channel);
}

// Begins the printer statement: its target is the PrinterTarget.
void PrintStatements::PrintToPrinter(SourceLocation where) {
  const CallScope call(where);
  target_ = &channels_.PrinterTarget();
}

// Begins a formatted statement with a copy of the FormatText; nothing is output yet.
void PrintStatements::PrintWithFormat(const Text& format, SourceLocation where) {
  const CallScope call(where);
  format_ = format;
  format_position_ = 0;
  pending_field_ = 0;
}

// One text item through the target's operations: fitted to the line and put unchanged; under a format
// only a number may fill a field.
void PrintStatements::PutTextItem(std::string_view text, Separator separator) {
  if (format_.has_value()) RefuseTextUnderFormat();
  PutItem(text, separator);
  if (separator == Separator::kEnd) Abandon();
}

// One integer item (a 16-bit value, or a 32-bit count shown the same way): its IntegerText, or under a
// format its digits in the pending field.
void PrintStatements::IntegerItem(int64_t value, Separator separator, SourceLocation where) {
  const CallScope call(where);
  if (format_.has_value()) {
    PutFormattedNumber(value < 0, MagnitudeDigits(value), separator);
    return;
  }
  IntegerRoom room;
  PutItem(IntegerChars(value, room), separator);
  if (separator == Separator::kEnd) Abandon();
}

// One real item of a formatted statement; a real outside a formatted statement is refused with
// kIllegalFunctionCall.
void PrintStatements::RealItem(float value, Separator separator, SourceLocation where) {
  const CallScope call(where);
  if (!format_.has_value()) RaiseError(kIllegalFunctionCall);
  PutFormattedNumber(value < 0, RoundedRealDigits(value), separator);
}

// Moves the target to column n (1-based) with blanks, ending the line first when it is already past it.
void PrintStatements::MoveToColumn(int16_t column, SourceLocation where) {
  const CallScope call(where);
  PrintTarget& target = Target();
  int width = target.Width();
  int wanted = column < 1 ? 0 : column - 1;
  if (width > 0) wanted %= width;
  int current = target.Column();
  if (wanted < current) {
    target.PutLineEnd();
    current = 0;
  }
  for (int i = current; i < wanted; ++i) target.PutChar(' ');
}

// Ends a statement whose last item had ";": the target goes back to the screen and the format is dropped.
void PrintStatements::EndOutputStatement(SourceLocation where) {
  const CallScope call(where);
  Abandon();
}

// A text item under a format: the field it meets is a number field (kIllegalFunctionCall when the
// format has none).
void PrintStatements::RefuseTextUnderFormat() {
  TakeField();
  RaiseError(kTypeMismatch);
}

// Resets the statement in progress without output.
void PrintStatements::Abandon() {
  target_ = nullptr;
  if (format_.has_value()) DropFormat();
}

// Drops the format of a formatted statement.
void PrintStatements::DropFormat() {
  format_.reset();
  format_position_ = 0;
  pending_field_ = 0;
}

// Puts an unformatted item's characters, after a line end when it does not fit in the rest of the line,
// and the line end of the end separator.
void PrintStatements::PutItem(std::string_view characters, Separator separator) {
  PrintTarget& target = Target();
  // An empty item always fits, and so does every item on a line without a limit.
  if (!characters.empty() && target.Width() != kUnlimitedWidth) EndLineUnlessItFits(target, characters.size());
  if (separator != Separator::kEnd) {
    if (!characters.empty()) target.PutText(characters);
  } else if (characters.empty()) {
    target.PutLineEnd();  // an empty item with the end separator is the line end alone
  } else {
    target.PutLine(characters);
  }
}

// Puts a line end before an item of length characters that does not fit in the rest of a limited line.
void PrintStatements::EndLineUnlessItFits(PrintTarget& target, size_t length) {
  const int column = target.Column();
  if (column != 0 && !ItemFits(length, target.Width(), column)) target.PutLineEnd();
}

// Fills the pending FormattedNumberField with a number, then puts the literals up to the next field.
void PrintStatements::PutFormattedNumber(bool negative, const Text& digits, Separator separator) {
  TakeField();
  size_t needed = digits.size() + (negative ? 1 : 0);
  size_t field = static_cast<size_t>(pending_field_);
  Text characters;
  if (needed <= field) {
    characters.assign(field - needed, ' ');
  } else {
    characters.push_back(kOverflowMark);
  }
  if (negative) characters.push_back('-');
  characters += digits;
  PrintTarget& target = Target();
  for (unsigned char code : characters) target.PutChar(code);
  pending_field_ = 0;
  ScanFormat();
  Finish(separator);
}

// Makes sure a field is pending, scanning from the start of the format; kIllegalFunctionCall when the
// format has none.
void PrintStatements::TakeField() {
  if (pending_field_ != 0) return;
  format_position_ = 0;
  ScanFormat();
  if (pending_field_ == 0) RaiseError(kIllegalFunctionCall);
}

// Puts the format's literals from the format position up to the next field, which becomes pending.
void PrintStatements::ScanFormat() {
  const Text& format = *format_;
  while (format_position_ < format.size()) {
    if (format[format_position_] != kFieldMark) {
      Target().PutChar(static_cast<uint8_t>(format[format_position_]));
      ++format_position_;
      continue;
    }
    size_t run_end = format.find_first_not_of(kFieldMark, format_position_);
    if (run_end == Text::npos) run_end = format.size();
    size_t digits = run_end - format_position_;
    if (digits > static_cast<size_t>(kMaxFieldDigits)) RaiseError(kIllegalFunctionCall);
    pending_field_ = static_cast<int>(digits);
    format_position_ = run_end;
    return;
  }
  pending_field_ = 0;
}

// After an item: nothing for ";"; for the end a line end, and the statement is over.
void PrintStatements::Finish(Separator separator) {
  if (separator != Separator::kEnd) return;
  Target().PutLineEnd();
  Abandon();
}
