// NUMORA: sets up the console, the devices and the numbers, chooses once how the program meets the
// console (standard output and standard input each the console or redirected), and hands the services
// to the ending path, which runs the program driver and ends the program.
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <memory>
#include <optional>

#include "command_line.h"
#include "console/line_input.h"
#include "console/print_statements.h"
#include "console/redirected_output.h"
#include "console/screen.h"
#include "console/screen_output.h"
#include "devices/channels.h"
#include "devices/printer.h"
#include "ending.h"
#include "numbers/random.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/renderer.h"
#include "platform/std_streams.h"
#include "platform/terminal.h"
#include "platform/terminal_keys.h"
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
  std::setlocale(LC_CTYPE, "");
  if (std::optional<int> status = AnswerCommandLine(argc, argv)) return *status;
  PrepareProcess();
  FileStandardOutput out(STDOUT_FILENO);
  const TerminalFds fds = FindTerminals();
  ConsoleSession session;
  try {
    session = OpenConsole(fds);
  } catch (const RunTimeError& error) {
    return EndAfterStartupFailure(error, out);
  }

  SystemClock clock;
  NoDisplay no_display;
  std::unique_ptr<TerminalDisplay> terminal_display;
  if (fds.display >= 0) terminal_display = std::make_unique<TerminalDisplay>(fds.display, session.render);
  Display& display = terminal_display ? static_cast<Display&>(*terminal_display) : no_display;
  ByteKeySource byte_keys(STDIN_FILENO);
  std::unique_ptr<TerminalKeys> terminal_keys;
  if (fds.keyboard >= 0) {
    terminal_keys = std::make_unique<TerminalKeys>(fds.keyboard, fds.display, session.render.utf8);
  }
  KeySource& typed_keys = terminal_keys ? static_cast<KeySource&>(*terminal_keys) : byte_keys;
  WatchedKeys keys(typed_keys, terminal_keys ? fds.keyboard : -1);  // the waits on a printer watch them

  Screen screen(session.geometry);
  if (terminal_keys && terminal_display) {
    terminal_keys->SetResizeHandler([&](int rows, int columns) {
      terminal_display->Resize(rows, columns);
      terminal_display->Show(screen);
    });
  }
  std::unique_ptr<ScreenOutput> output = MakeScreenOutput(fds.stdout_is_console, screen, display, out);
  PrinterPorts printer(keys);
  Channels channels(printer);
  PrintStatements print(*output, channels);
  LineInput input(*output, screen, keys, LineInputPolicy::For(fds.stdin_is_console, fds.stdout_is_console));
  RandomGenerator random(clock);
  Services services{screen, *output, print, input, channels, random, keys};

  return RunToEnd(services, EndingPolicy::For(fds.stdin_is_console, fds.stdout_is_console, kPauseBeforeKeyWait),
                  out);
}
