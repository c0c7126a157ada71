// NUMORA: sets up the console, the devices and the numbers, runs the program driver, and ends the
// program through one path, normally or after a failure, with the terminal given back as it was found.
#include <unistd.h>

#include <clocale>
#include <new>
#include <string>

#include "console/line_input.h"
#include "console/print_statements.h"
#include "console/screen.h"
#include "devices/channels.h"
#include "devices/printer.h"
#include "errors/ending.h"
#include "numbers/random.h"
#include "picks/driver.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/std_streams.h"
#include "services.h"

namespace {

// Runs the driver; a failure of the dialogue ends through the ending path. Gives the report that the
// user has not yet seen, if any.
std::string RunToEnd(Services& services, EndingServices& ending) {
  try {
    try {
      RunProgram(services);
      services.channels.CloseChannels({});
      services.screen.Refresh();
      return {};
    } catch (const std::bad_alloc&) {
      RaiseError(kOutOfMemory);
    }
  } catch (const RunTimeError& error) {
    return EndAfterFailure(ending, error);
  }
}

}  // namespace

int main() {
  std::setlocale(LC_CTYPE, "");
  PrepareProcess();
  const bool stdin_is_console = isatty(STDIN_FILENO) == 1;
  const bool stdout_is_console = isatty(STDOUT_FILENO) == 1;

  FileStandardOutput out(STDOUT_FILENO);
  SystemClock clock;
  NoDisplay display;
  ByteKeySource keys(STDIN_FILENO);
  DisplayGeometry geometry;

  Screen screen(geometry, stdout_is_console, out, display);
  PrinterPorts printer;
  Channels channels(printer);
  PrintStatements print(screen, channels);
  LineInput input(screen, keys, out, stdin_is_console, stdout_is_console);
  RandomGenerator random(clock);
  Services services{screen, print, input, channels, random};
  EndingServices ending{screen, channels, print, keys, stdin_is_console, stdout_is_console};

  RunToEnd(services, ending);
  try {
    out.Flush();
  } catch (const RunTimeError&) {
    // Standard output is gone; there is nobody left to tell.
  }
  return 0;
}
