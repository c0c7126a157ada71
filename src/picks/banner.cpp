// The title banner: mode 9 in blue on light grey, the name in rows 1 to 5, the description from row 6.
#include "picks/banner.h"

#include "console/print_statements.h"
#include "console/screen.h"
#include "console/screen_output.h"
#include "picks/texts.h"
#include "services.h"

namespace {
constexpr int kBlue = 1;
constexpr int kLightGrey = 7;
}  // namespace

// Leaves rows 6 to 20 as the text viewport with the cursor at row 8.
void TitleBanner(Services& services) {
  Screen& screen = services.screen;
  PrintStatements& print = services.print;
  screen.SetDisplayMode(9);
  screen.SetColours(kBlue, kLightGrey);
  services.output.SetTextViewport(1, 5);
  screen.ClearScreen();
  print.TextItem(Text(" ") + kProgramNameText, Separator::kEnd);
  services.output.SetTextViewport(6, 20);
  print.TextItem(Text(" ") + kDescriptionText + " ", Separator::kEnd);
  print.TextItem(Text(" ") + kOtherStatesText + " ", Separator::kEnd);
}
