// Print statements: the characters of each item, line ends, moves to a column and the formatted
// number fields, to the screen, a Channel or the PrinterTarget.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/print_target.h"
#include "console/text.h"
#include "errors/run_time_error.h"

class ScreenOutput;

// The separator after an item: ";" joins, kEnd puts a line end and ends the statement.
enum class Separator : uint8_t { kJoin, kEnd };

// The characters of an unformatted integer item: sign position, digits, one blank.
Text IntegerText(int16_t value);

class PrintStatements {
 public:
  PrintStatements(ScreenOutput& screen, ChannelTargets& channels);

  void PrintToChannel(int16_t channel, SourceLocation where = SourceLocation::current());
  void PrintToPrinter(SourceLocation where = SourceLocation::current());
  void PrintWithFormat(const Text& format, SourceLocation where = SourceLocation::current());
  // One text item. A whole line to a target whose line room takes it, the common case of every
  // statement to a file Channel, is put here in one copy: it needs no fit check (only a target without
  // a line limit lends room) and ends the statement.
  void TextItem(std::string_view text, Separator separator,
                SourceLocation where = SourceLocation::current()) {
    const CallScope call(where);
    if (separator == Separator::kEnd && !format_.has_value() && Target().PutLineInRoom(text)) {
      target_ = nullptr;
      return;
    }
    PutTextItem(text, separator);
  }
  void IntegerItem(int64_t value, Separator separator,
                   SourceLocation where = SourceLocation::current());
  void RealItem(float value, Separator separator, SourceLocation where = SourceLocation::current());
  void MoveToColumn(int16_t column, SourceLocation where = SourceLocation::current());
  void EndOutputStatement(SourceLocation where = SourceLocation::current());

  // Resets the statement in progress (target back to the screen, no format); nothing is output.
  void Abandon();

 private:
  // Screen output as a PrintTarget: 80 columns, its column as screen output counts it.
  class ScreenTarget : public PrintTarget {
   public:
    explicit ScreenTarget(ScreenOutput& screen) : screen_(screen) {}
    void PutChar(uint8_t code) override;
    void PutLineEnd() override;
    int Column() override;
    int Width() override;

   private:
    ScreenOutput& screen_;
  };

  // The target of the statement in progress: the screen unless it began on a Channel or the printer.
  PrintTarget& Target() { return target_ != nullptr ? *target_ : screen_target_; }
  void PutTextItem(std::string_view text, Separator separator);
  void PutItem(std::string_view characters, Separator separator);
  // Kept out of the common path of every item: a limited line's fit check, the refusal of a text item
  // under a format, and the drop of a format.
  [[gnu::noinline]] static void EndLineUnlessItFits(PrintTarget& target, size_t length);
  [[noreturn, gnu::noinline]] void RefuseTextUnderFormat();
  [[gnu::noinline]] void DropFormat();
  void PutFormattedNumber(bool negative, const Text& digits, Separator separator);
  void TakeField();
  void ScanFormat();
  void Finish(Separator separator);

  ChannelTargets& channels_;
  ScreenTarget screen_target_;
  PrintTarget* target_ = nullptr;  // nullptr: the screen
  std::optional<Text> format_;
  size_t format_position_ = 0;
  int pending_field_ = 0;  // digit count of the pending field, 0 for none
};
