// The most-drawn six: asked in rows 21 to 24; the chosen six are ordered and printed on one row.
#include "picks/most_drawn.h"

#include <utility>

#include "console/line_input.h"
#include "console/print_statements.h"
#include "console/screen.h"
#include "console/screen_output.h"
#include "picks/texts.h"
#include "services.h"

TopSix ChooseTopSix(const DrawTally& draw_tally) {
  TopSix top_six{};
  for (int pass = 1; pass <= 6; ++pass) {
    int64_t running_maximum = 0;
    for (int16_t number = 1; number <= 54; ++number) {
      bool chosen_before = false;
      for (int earlier = 1; earlier < pass; ++earlier) chosen_before = chosen_before || top_six[earlier] == number;
      if (draw_tally[number] > running_maximum && !chosen_before) {
        top_six[pass] = number;
        running_maximum = draw_tally[number];
      }
    }
  }
  return top_six;
}

// Leaves rows 21 to 24 as the text viewport; when shown, the cursor stays right behind the last number.
void MostDrawnSix(Services& services, const DrawTally& draw_tally, TopSix& top_six) {
  PrintStatements& print = services.print;
  print.TextItem("", Separator::kEnd);
  services.output.SetTextViewport(21, 24);
  Text answer;
  services.input.AskLine(kMostPickedPrompt, answer);
  if (answer != "Y" && answer != "y") return;
  top_six = ChooseTopSix(draw_tally);
  // The exchange order of the program leaves the six in descending order.
  for (int i = 1; i <= 6; ++i) {
    for (int j = 1; j <= 6; ++j) {
      if (top_six[i] > top_six[j]) std::swap(top_six[i], top_six[j]);
    }
  }
  print.TextItem("", Separator::kEnd);
  print.TextItem(kMostPickedHeading, Separator::kEnd);
  for (int k = 6; k >= 1; --k) print.IntegerItem(top_six[k], Separator::kJoin);
}
