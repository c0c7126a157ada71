// The printed manual: the ready prompt on the screen, then the manual's 62 lines on channel 3 and a
// form feed through the printer statement.
#include "picks/manual.h"

#include <string>

#include "console/line_input.h"
#include "console/print_statements.h"
#include "console/screen.h"
#include "devices/channels.h"
#include "picks/texts.h"
#include "services.h"

namespace {

// Channel 3 is still open when PrintedManual returns, so its number must differ from channels 1
// and 2, which Generate opens afterwards.
constexpr int16_t kManualChannel = 3;
constexpr char kReadyPrompt[] =
    " Make sure your printer is ready and paper align. Press Enter to Continue:";
// Width in characters of the whole box, both edge stars included; the star rows and BoxLine share
// it, so the right edge lines up.
constexpr int kBoxWidth = 75;
constexpr int16_t kFormFeed = 12;

// A line of the manual; a prompt line is printed as the prompt with ";" and an empty item.
struct ManualLine {
  // Points at a literal or at one of the arrays in texts.h, which last for the whole run. A
  // question reworded there changes here too.
  const char* text;
  bool is_prompt = false;
};

// The lines after the box, in order.
constexpr ManualLine kManualText[] = {
    {" Manual for Numora v1.02"},
    {" This program is really easily to use. This program is design"},
    {" to help you picking your winning numbers easier than ever before"},
    {" The questions you will be asked are to help find out what you want."},
    {" The first question you will be asked is:"},
    {" How many quick pick numbers do you want ?"},
    {" Put how many sets of 6 numbers do want ?  If you answer 3 "},
    {" You will get a printout like ie: "},
    {""},
    {" Lotto Quick Pick : 34  17  38  32  28  49"},
    {" Lotto Quick Pick : 34  12  39  15  35  49"},
    {" Lotto Quick Pick : 9   38  44  10  23  21"},
    {""},
    {" If you want a hard copy print out of this you will be ask this:"},
    {kPrinterPrompt, true},
    {""},
    {" If you don't have a printer or want a printout of this just answer N for No"},
    {""},
    {" If you want to display the numbers to the screen answer this question Y for Yes"},
    {""},
    {kSeeNumbersPrompt, true},
    {""},
    {" This question is for tracking how often each number hits "},
    {" This is a really nice feature for tracking hot and cold numbers"},
    {" If your really interested in finding out what numbers hit more than often"},
    {" You can use this for picking your numbers to play on."},
    {""},
    {kStatsPrompt, true},
    {kStatsHeading},
    {kStatsRule},
    {" After you have looked at thoses stats the 6 hot numbers will display"},
    {" You may notice sometimes there is 7 or 8 numbers that can be the hotest"},
    {" This will only take 6, If you want more numbers than look at the "},
    {" Stats for the next numbers you would want."},
    {kMostPickedPrompt, true},
    {""},
    {kMostPickedHeading},
};

// The 5 box lines, the 37 entries of kManualText and these 20 make up the 62 lines sent before the
// form feed; adding an entry above means taking one off here to keep that total.
constexpr int kTrailingEmptyLines = 20;

// A line of the box: "*", two blanks, the text, blanks up to column 74, "*" in column 75.
Text BoxLine(const std::string& text) {
  Text line = "*  " + text;
  // Pads or cuts to 74 characters, so a text over 71 would lose its end. The description has 69: 3
  // + 69 = 72, then two blanks and the star.
  line.resize(kBoxWidth - 1, ' ');
  return line + "*";
}

void PrintManualLine(PrintStatements& print, const Text& text, bool is_prompt) {
  // The channel is chosen anew for each line, as Generate does for each of its items; a prompt's
  // two items share one choice because kJoin does not end the line.
  print.PrintToChannel(kManualChannel);
  if (is_prompt) {
    print.TextItem(text, Separator::kJoin);
    print.TextItem("", Separator::kEnd);
  } else {
    print.TextItem(text, Separator::kEnd);
  }
}

}  // namespace

void PrintedManual(Services& services) {
  PrintStatements& print = services.print;
  services.screen.ClearScreen();
  services.channels.OpenChannel(kPrinterName, kManualChannel, OpenMode::kOutput);
  float ready_answer = 0;
  // The number read is not used; the question only holds the printing back until the user has
  // answered.
  services.input.AskLine(kReadyPrompt, ready_answer);
  const Text stars(kBoxWidth, '*');
  PrintManualLine(print, stars, false);
  PrintManualLine(print, BoxLine(kProgramNameText), false);
  PrintManualLine(print, BoxLine(kDescriptionText), false);
  PrintManualLine(print, BoxLine(kOtherStatesText), false);
  PrintManualLine(print, stars, false);
  for (const ManualLine& line : kManualText) PrintManualLine(print, line.text, line.is_prompt);
  for (int i = 0; i < kTrailingEmptyLines; ++i) PrintManualLine(print, "", false);
  // The form feed goes through the printer statement, not channel 3, so it must come after the
  // last manual line.
  print.PrintToPrinter();
  print.TextItem(CharFromCode(kFormFeed), Separator::kEnd);
}
