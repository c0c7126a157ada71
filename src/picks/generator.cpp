// The quick-pick generator: draws each set after a reseed from the clock, counts every draw, writes the
// set to channel 1 and, when asked, to the printer on channel 2; closes channel 1 at the end.
#include "picks/generator.h"

#include <array>

#include "console/print_statements.h"
#include "devices/channels.h"
#include "numbers/random.h"
#include "picks/texts.h"
#include "services.h"

namespace {

constexpr int16_t kPickChannel = 1;
constexpr int16_t kPrinterChannel = 2;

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

// The set line: the label, then each number as an integer item.
void PrintSetLine(PrintStatements& print, const QuickPickSet& set) {
  print.TextItem(kSetLineLabel, Separator::kJoin);
  for (size_t i = 0; i + 1 < set.size(); ++i) print.IntegerItem(set[i], Separator::kJoin);
  print.IntegerItem(set.back(), Separator::kEnd);
}

}  // namespace

void Generate(Services& services, float sets_wanted, const Text& printer_answer, DrawTally& draw_tally) {
  PrintStatements& print = services.print;
  Channels& channels = services.channels;
  const float limit = sets_wanted;
  const bool to_printer = UpperCase(printer_answer) == "Y";
  // The set counter is held exactly so that every whole number up to the limit is used once.
  for (double k = 1; k <= limit; k += 1) {
    services.random.ReseedFromClock();
    QuickPickSet set = DrawSet(services.random, draw_tally);
    print.PrintToChannel(kPickChannel);
    print.TextItem("", Separator::kEnd);
    print.PrintToChannel(kPickChannel);
    PrintSetLine(print, set);
    if (to_printer) {
      channels.CloseChannels({kPrinterChannel});
      channels.OpenChannel(kPrinterName, kPrinterChannel, OpenMode::kOutput);
      print.PrintToChannel(kPrinterChannel);
      PrintSetLine(print, set);
    }
  }
  channels.CloseChannels({kPickChannel});
}
