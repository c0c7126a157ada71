// The program driver: owns the program-wide state and runs the stages of each pass in their fixed order.
#include "picks/driver.h"

#include "console/line_input.h"
#include "console/screen.h"
#include "devices/channels.h"
#include "picks/banner.h"
#include "picks/generator.h"
#include "picks/manual.h"
#include "picks/most_drawn.h"
#include "picks/program_state.h"
#include "picks/review.h"
#include "picks/tally_table.h"
#include "picks/texts.h"
#include "services.h"

namespace {
constexpr char kManualPrompt[] = " Do you need a copy of the Manual printed out Y or N ";
constexpr char kContinuePrompt[] = " Do you want to Continue Y or N ";
constexpr char kPickFileName[] = "lotto.tmp";

// One pass: banner, questions, the sets, review, tally, the six and the clean-up. Gives true when the
// user asked to end.
bool PickRun(Services& services, ProgramState& state) {
  TitleBanner(services);
  state.pick_file_name = kPickFileName;
  services.input.AskLine(kCountPrompt, state.sets_wanted);
  services.input.AskLine(kPrinterPrompt, state.printer_answer);
  services.channels.OpenChannel(state.pick_file_name, kPickChannel, OpenMode::kOutput);
  services.screen.ClearScreen(2);
  Generate(services, state.sets_wanted, state.printer_answer, state.draw_tally);
  Review(services, state.pick_file_name);
  TallyTable(services, state.draw_tally);
  MostDrawnSix(services, state.draw_tally, state.top_six);
  services.input.AskLine(kContinuePrompt, state.continue_answer);
  services.channels.CloseChannels({});
  services.channels.DeleteFile(state.pick_file_name);
  services.screen.ClearScreen();
  ZeroTable(state.draw_tally);
  ZeroTable(state.top_six);
  return state.continue_answer == "n" || state.continue_answer == "N";
}

}  // namespace

void RunProgram(Services& services) {
  ProgramState state;
  services.screen.ClearScreen();
  Text manual_answer;
  services.input.AskLine(kManualPrompt, manual_answer);
  if (manual_answer == "Y" || manual_answer == "y") PrintedManual(services);
  while (!PickRun(services, state)) {
  }
}
