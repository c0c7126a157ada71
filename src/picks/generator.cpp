// The quick-pick generator: draws each set after a reseed from the clock, counts every draw, writes the
// set to channel 1 and, when asked, to the printer on channel 2; closes channel 1 at the end. The break
// ends it between two sets, and the screen is kept up to date while it runs.
#include "picks/generator.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/outside_end.h"
#include "console/print_statements.h"
#include "console/screen_output.h"
#include "devices/channels.h"
#include "errors/run_time_error.h"
#include "numbers/random.h"
#include "picks/texts.h"
#include "services.h"

namespace {

constexpr int16_t kPrinterChannel = 2;

constexpr int16_t kHighestNumber = 54;

// The screen is brought up to date at every third move of the clock's hundredth: about 30 times a second.
constexpr int kClockMovesPerScreenUpdate = 3;

using QuickPickSet = std::array<int16_t, 6>;

// Draws six distinct numbers in draw order; every draw, a rejected repeat included, is counted.
QuickPickSet DrawSet(RandomGenerator& random, DrawTally& draw_tally) {
  QuickPickSet set{};
  uint64_t in_set = 0;  // bit n is set once the number n is in the set
  // Unrolled: each of the six numbers then has its own copy of the draw loop, and the set stays in
  // registers on its way to the set line.
#pragma GCC unroll 6
  for (int16_t& number : set) {
    int drawn = 0;
    do {
      drawn = DrawNumber(random);
      ++draw_tally[drawn];
    } while ((in_set >> drawn & 1) != 0);
    in_set |= uint64_t{1} << drawn;
    number = static_cast<int16_t>(drawn);
  }
  return set;
}

// The set line: the label, then each number in the integer text form of a print statement. It is made
// once and printed as one item: it is far shorter than a printer line, so each number lands where an
// item of its own would. The integer texts of the 54 numbers are made once per call.
class SetLine {
 public:
  SetLine() {
    for (int16_t number = 1; number <= kHighestNumber; ++number) {
      const Text text = IntegerText(number);
      NumberText& held = number_texts_[number];
      text.copy(held.chars.data(), held.chars.size());
      held.length = static_cast<uint8_t>(text.size());
    }
  }

  std::string_view Make(const QuickPickSet& set) {
    std::memcpy(chars_.data(), kSetLineLabel, kLabelLength);
    size_t length = kLabelLength;
    for (int16_t number : set) {
      // All four bytes are copied; the next number's text covers what lies past this one's length.
      const NumberText& text = number_texts_[number];
      std::memcpy(chars_.data() + length, text.chars.data(), text.chars.size());
      length += text.length;
    }
    return std::string_view(chars_.data(), length);
  }

 private:
  // The integer text of a number 1..54 (three or four characters), held in four bytes.
  struct NumberText {
    std::array<char, 4> chars{};
    uint8_t length = 0;
  };
  static constexpr size_t kLabelLength = sizeof kSetLineLabel - 1;

  std::array<NumberText, kHighestNumber + 1> number_texts_;
  std::array<char, kLabelLength + 6 * 4> chars_{};  // the label and six numbers of at most 4 characters
};

// What the set loop does when the clock has moved on (about a hundred times a second): looks at the
// keyboard for the break and, every kClockMovesPerScreenUpdate times, brings the screen up to date. Kept
// out of line: the set loop's hot path holds only the call.
[[gnu::noinline]] void AtClockMove(Services& services, int& clock_moves) {
  if (services.break_watch.BreakTyped()) RaiseError(kBreakPiece);
  if (++clock_moves < kClockMovesPerScreenUpdate) return;
  clock_moves = 0;
  services.output.ShowScreen();
}

}  // namespace

void Generate(Services& services, float sets_wanted, const Text& printer_answer, DrawTally& draw_tally) {
  PrintStatements& print = services.print;
  Channels& channels = services.channels;
  const float limit = sets_wanted;
  const bool to_printer = UpperCase(printer_answer) == "Y";
  // The set counter is held exactly so that every whole number up to the limit is used once.
  SetLine set_line_maker;
  int clock_moves = 0;
  for (double k = 1; k <= limit; k += 1) {
    // The keyboard and the screen are looked at only when the clock has moved on, about a hundred times a
    // second, so a count typed by mistake can be broken off at once, the screen shows the work, and the loop
    // keeps its speed.
    if (services.random.ReseedFromClock()) AtClockMove(services, clock_moves);
    const std::string_view set_line = set_line_maker.Make(DrawSet(services.random, draw_tally));
    print.PrintToChannel(kPickChannel);
    print.TextItem("", Separator::kEnd);
    print.PrintToChannel(kPickChannel);
    print.TextItem(set_line, Separator::kEnd);
    if (to_printer) {
      channels.CloseChannels({kPrinterChannel});
      channels.OpenChannel(kPrinterName, kPrinterChannel, OpenMode::kOutput);
      print.PrintToChannel(kPrinterChannel);
      print.TextItem(set_line, Separator::kEnd);
    }
  }
  channels.CloseChannels({kPickChannel});
}
