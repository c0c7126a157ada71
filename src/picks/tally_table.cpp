// The tally table: on request, the 54 number-count pairs in rows of five from column 5.
#include "picks/tally_table.h"

#include "console/line_input.h"
#include "console/print_statements.h"
#include "numbers/reals.h"
#include "picks/texts.h"
#include "services.h"

namespace {
constexpr char kPairFormat[] = " #### ";
constexpr int kPairsPerRow = 5;
}  // namespace

// The last row of pairs is left open; the most-drawn six begin by ending it.
void TallyTable(Services& services, const DrawTally& draw_tally) {
  PrintStatements& print = services.print;
  print.MoveToColumn(7);
  print.TextItem("", Separator::kJoin);
  Text answer;
  services.input.AskLine(kStatsPrompt, answer);
  if (answer != "Y" && answer != "y") return;
  print.MoveToColumn(7);
  print.TextItem("", Separator::kJoin);
  print.TextItem(kStatsHeading, Separator::kEnd);
  print.MoveToColumn(7);
  print.TextItem("", Separator::kJoin);
  print.TextItem(kStatsRule, Separator::kEnd);
  print.MoveToColumn(5);
  print.TextItem("", Separator::kJoin);
  int pairs_in_row = 0;
  for (int number = 1; number <= 54; ++number) {
    ++pairs_in_row;
    if (pairs_in_row > kPairsPerRow) {
      print.MoveToColumn(5);
      print.TextItem("", Separator::kJoin);
      pairs_in_row = 1;
    }
    print.PrintWithFormat(kPairFormat);
    print.RealItem(static_cast<float>(number), Separator::kJoin);
    print.IntegerItem(draw_tally[RealToInt16(static_cast<float>(number))], Separator::kJoin);
    print.EndOutputStatement();
  }
}
