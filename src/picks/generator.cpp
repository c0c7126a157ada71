// The quick-pick generator: draws each set after a reseed from the clock, counts every draw, writes the
// set to channel 1 and, when asked, to the printer on channel 2; closes channel 1 at the end.
#include "picks/generator.h"

#include <array>
#include <cstring>
#include <string_view>

#include "console/print_statements.h"
#include "devices/channels.h"
#include "numbers/random.h"
#include "picks/texts.h"
#include "services.h"

namespace {

constexpr int16_t kPickChannel = 1;
constexpr int16_t kPrinterChannel = 2;

constexpr int16_t kHighestNumber = 54;

using QuickPickSet = std::array<int16_t, 6>;

// Draws six distinct numbers in draw order; every draw, a rejected repeat included, is counted.
QuickPickSet DrawSet(RandomGenerator& random, DrawTally& draw_tally) {
  QuickPickSet set{};
  for (size_t i = 0; i < set.size(); ++i) {
    bool repeat = true;
    while (repeat) {
      set[i] = DrawNumber(random);
      ++draw_tally[set[i]];
      repeat = false;
      for (size_t j = 0; j < i; ++j) repeat = repeat || set[j] == set[i];
    }
  }
  return set;
}

// The set line: the label, then each number in the integer text form of a print statement. It is made
// once and printed as one item: it is far shorter than a printer line, so each number lands where an
// item of its own would. The integer texts of the 54 numbers are made once per call.
class SetLine {
 public:
  SetLine() {
    for (int16_t number = 1; number <= kHighestNumber; ++number) number_texts_[number] = IntegerText(number);
  }

  std::string_view Make(const QuickPickSet& set) {
    length_ = 0;
    Append(kSetLineLabel);
    for (int16_t number : set) Append(number_texts_[number]);
    return std::string_view(chars_.data(), length_);
  }

 private:
  void Append(std::string_view text) {
    std::memcpy(chars_.data() + length_, text.data(), text.size());
    length_ += text.size();
  }

  std::array<Text, kHighestNumber + 1> number_texts_;
  std::array<char, 64> chars_{};  // the label (20) and six numbers of at most 4 characters
  size_t length_ = 0;
};

}  // namespace

void Generate(Services& services, float sets_wanted, const Text& printer_answer, DrawTally& draw_tally) {
  PrintStatements& print = services.print;
  Channels& channels = services.channels;
  const float limit = sets_wanted;
  const bool to_printer = UpperCase(printer_answer) == "Y";
  // The set counter is held exactly so that every whole number up to the limit is used once.
  SetLine set_line_maker;
  for (double k = 1; k <= limit; k += 1) {
    services.random.ReseedFromClock();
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
