// NUMORA: makes the system it was built for, sets up the console, the devices and the numbers on it,
// chooses once how the program meets the console (standard output and standard input each the console or
// redirected), and hands the services to the ending path, which runs the program driver and ends the
// program.
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "command_line.h"
#include "console/line_input.h"
#include "console/outside_end.h"
#include "console/print_statements.h"
#include "console/redirected_output.h"
#include "console/screen.h"
#include "console/screen_output.h"
#include "console/standard_output.h"
#include "devices/channels.h"
#include "devices/printer.h"
#include "ending.h"
#include "errors/run_time_error.h"
#include "numbers/random.h"
#include "platform/system.h"
#include "services.h"

namespace {

// The pause before the key wait of a report.
constexpr std::chrono::milliseconds kPauseBeforeKeyWait{250};

// Screen output for the start-up's standard output: the screen model on the display when it is the
// console, otherwise bytes on standard output.
std::unique_ptr<ScreenOutput> MakeScreenOutput(bool stdout_is_console, Screen& screen, Display& display,
                                               StandardOutput& out) {
  if (stdout_is_console) return std::make_unique<ConsoleScreenOutput>(screen, display, out);
  return std::make_unique<RedirectedScreenOutput>(screen, display, out);
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<System> system = MakeSystem();
  BlockStandardOutput out(system->OutputBytes());
  if (std::optional<int> status = AnswerCommandLine(argc, argv, out, system->Errors())) return *status;
  system->PrepareProcess();
  ConsoleSession& console = system->Console();
  const EndingEdges edges{console, out, system->Errors()};
  ConsoleFound found;
  try {
    found = console.Open();
    if (found.failure) RaiseError(kInitializationFailed, std::move(*found.failure));
  } catch (const RunTimeError& error) {
    return EndAfterStartupFailure(error, edges);
  }

  NoDisplay no_display;
  Display* shown = console.ShownDisplay();
  Display& display = shown != nullptr ? *shown : no_display;
  WatchedKeys watched_keys(console.Keys(), console.KeysTyped());  // the printer's waits and the set loop watch them
  OutsideEndWatch keys(watched_keys, watched_keys, console);     // every look and wait takes an end asked for

  Screen screen(GeometryFor(found.display));
  if (shown != nullptr) {
    console.SetResizeHandler([&](int rows, int columns) {
      display.Resize(rows, columns);
      display.Show(screen);
    });
  }
  std::unique_ptr<ScreenOutput> output = MakeScreenOutput(found.stdout_is_console, screen, display, out);
  std::unique_ptr<PrinterPlatform> printers = system->MakePrinters();
  PrinterPorts printer(*printers, &keys);
  Channels channels(printer);
  PrintStatements print(*output, channels);
  LineInput input(*output, screen, keys, LineInputPolicy::For(found.stdin_is_console, found.stdout_is_console));
  Clock& clock = system->LocalClock();
  RandomGenerator random(clock);
  Services services{screen, *output, print, input, channels, random, keys, clock, keys};

  return RunToEnd(services, EndingPolicy::For(found.stdin_is_console, found.stdout_is_console, kPauseBeforeKeyWait),
                  edges);
}
