// The pick review: on request shows the pick file in rows 7 to 20, pausing after every ten lines.
#include "picks/review.h"

#include "console/line_input.h"
#include "console/print_statements.h"
#include "console/screen.h"
#include "console/screen_output.h"
#include "devices/channels.h"
#include "picks/program_state.h"
#include "picks/texts.h"
#include "services.h"

namespace {
constexpr char kPausePrompt[] = " Press Enter to Continue ";
constexpr int kLinesPerPage = 10;
}  // namespace

// Leaves channel 1 open for reading when the numbers were shown.
void Review(Services& services, const Text& pick_file_name) {
  Text answer;
  services.input.AskLine(kSeeNumbersPrompt, answer);
  if (answer != "y" && answer != "Y") return;
  services.screen.ClearScreen(2);
  services.channels.OpenChannel(pick_file_name, kPickChannel, OpenMode::kInput);
  services.output.SetTextViewport(7, 20);
  int lines_shown = 0;
  Text line;
  while (services.channels.AtEndOfChannel(kPickChannel) != -1) {
    services.channels.ReadLineFromChannel(kPickChannel, line);
    services.print.TextItem(line, Separator::kEnd);
    ++lines_shown;
    if (lines_shown >= kLinesPerPage) {
      services.print.TextItem("", Separator::kEnd);
      float pause_answer = 0;
      services.input.AskLine(kPausePrompt, pause_answer);
      services.screen.ClearScreen(2);
      lines_shown = 0;
    }
  }
}
