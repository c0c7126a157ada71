// NUMORA: sets up the console, the devices and the numbers, runs the program driver, and ends the
// program through one path, normally or after a failure, with the terminal given back as it was found.
#include <unistd.h>

#include <clocale>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "command_line.h"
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
#include "platform/renderer.h"
#include "platform/std_streams.h"
#include "platform/terminal.h"
#include "platform/terminal_keys.h"
#include "services.h"

namespace {

// Runs the driver; a failure of the dialogue ends through the ending path. Gives what is left to show
// once the terminal is given back. At the normal end the screen is brought up to date only where it stays
// in sight (the Linux console): an alternate screen is about to go.
EndingOutcome RunToEnd(Services& services, EndingServices& ending, TerminalDisplay* display) {
  try {
    try {
      RunProgram(services);
      services.channels.CloseChannels({});
      if (display != nullptr) display->BeginLeaving();
      services.screen.Refresh();
      return {};
    } catch (const std::bad_alloc&) {
      RaiseError(kOutOfMemory);
    }
  } catch (const RunTimeError& error) {
    return EndAfterFailure(ending, error);
  }
}

// Sends the last of standard output; when it is gone there is nobody left to tell.
void FlushAtEnd(FileStandardOutput& out) {
  try {
    out.Flush();
  } catch (const RunTimeError&) {
  }
}

// Opens the console session; a failure is a start-up failure, reported between two line ends.
bool OpenConsoleOrReport(const TerminalFds& fds, ConsoleSession& session, FileStandardOutput& out) {
  try {
    session = OpenConsole(fds);
    return true;
  } catch (const RunTimeError& error) {
    RestoreConsole();
    out.Write(FatalReport(error));
    WriteAll(STDERR_FILENO, DiagnosticLines(error.cause()));
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> status = AnswerCommandLine(argc, argv)) return *status;
  std::setlocale(LC_CTYPE, "");
  PrepareProcess();
  FileStandardOutput out(STDOUT_FILENO);
  const TerminalFds fds = FindTerminals();
  ConsoleSession session;
  if (!OpenConsoleOrReport(fds, session, out)) {
    FlushAtEnd(out);
    return 0;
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

  Screen screen(session.geometry, fds.stdout_is_console, out, display);
  if (terminal_keys && terminal_display) {
    terminal_keys->SetResizeHandler([&](int rows, int columns) {
      terminal_display->Resize(rows, columns);
      terminal_display->Show(screen);
    });
  }
  PrinterPorts printer(keys);
  Channels channels(printer);
  PrintStatements print(screen, channels);
  LineInput input(screen, keys, out, fds.stdin_is_console, fds.stdout_is_console);
  RandomGenerator random(clock);
  Services services{screen, print, input, channels, random};
  EndingServices ending{screen, channels, print, keys, fds.stdin_is_console, fds.stdout_is_console};

  EndingOutcome outcome = RunToEnd(services, ending, terminal_display.get());
  RestoreConsole();
  // A report shown only inside the program's own screen went with it: it is written again below the
  // terminal's own lines, so that it is not lost.
  std::string& unseen_report = outcome.unseen_report;
  if (fds.stdout_is_console && !unseen_report.empty()) {
    if (!unseen_report.ends_with("\r\n")) unseen_report += "\r\n";
    out.Write(unseen_report);
  }
  FlushAtEnd(out);
  // The causes on this machine go to standard error, below everything else; a standard error that
  // cannot be written changes nothing.
  WriteAll(STDERR_FILENO, DiagnosticLines(outcome.causes));
  return 0;
}
