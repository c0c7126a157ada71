// The command line: the usage and version texts, and the message for an argument the program does not
// know.
#include "command_line.h"

#include <string>
#include <string_view>

#include "ending.h"
#include "errors/run_time_error.h"
#include "exit_status.h"
#include "platform/console_io.h"

namespace {

// Adjacent literals join with nothing between them, so each line carries its own line end; Answer
// adds none.
constexpr char kUsage[] =
    "Usage: numora\n"
    "       numora --help | -h\n"
    "       numora --version | -V\n"
    "\n"
    "NUMORA makes quick picks for a six-from-54 lottery. It asks how many sets of six numbers you want,\n"
    "draws them, keeps them in lotto.tmp in the current directory while a pass lasts, prints them on\n"
    "request, shows them back and tells how often each number was drawn; one pass after another until\n"
    "you answer N to \"Do you want to Continue\". It needs a terminal of at least 80x24, or runs with\n"
    "redirected standard input and output.\n"
    "\n"
    "Options:\n"
    "  -h, --help       show this text and exit\n"
    "  -V, --version    show the program's name and version and exit\n"
    "\n"
    "Environment:\n"
    "  NUMORA_LPT1, NUMORA_LPT2, NUMORA_LPT3\n"
    "                   the printers LPT1 to LPT3: a device path, or |command for a print spooler\n"
    "  TERM             the terminal's type: unset or dumb cannot show the screen, *256color has\n"
    "                   256 colours, linux is the Linux console\n"
    "  COLORTERM        truecolor or 24bit: the terminal draws 24-bit colour\n"
    "  NO_COLOR         set and not empty: no colours\n"
    "\n"
    "The manual page: man numora (in the source tree: man -l doc/numora.1).\n";

// NUMORA_VERSION has to expand to a string literal, since it is joined to its neighbours at
// compile time.
constexpr char kVersion[] = "numora " NUMORA_VERSION "\n";

// Writes an answer on standard output; one that cannot be written is said on standard error.
int Answer(std::string_view text, StandardOutput& out, StandardError& errors) {
  try {
    out.Write(text);
    // The flush stays inside the try, so an error raised only when the text is pushed out still
    // changes the exit status.
    out.Flush();
    return kExitNormal;
  } catch (const RunTimeError&) {
    // The cause is asked of the stream, not of the caught error, which serves only as the signal
    // that writing failed.
    errors.Write("numora: standard output: " + out.FailureCause() + "\n");
    return kExitAfterReport;
  }
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, StandardOutput& out,
                                     StandardError& errors) {
  // This also covers an argc of 0, and it must come before argv[1] is read.
  if (argc <= 1) return std::nullopt;
  std::string_view first = argv[1];
  if (argc == 2 && (first == "--help" || first == "-h")) return Answer(kUsage, out, errors);
  if (argc == 2 && (first == "--version" || first == "-V")) return Answer(kVersion, out, errors);
  // A known option followed by more is refused at the first word too many.
  bool known = first == "--help" || first == "-h" || first == "--version" || first == "-V";
  // A known option alone has already returned above, so here known means argc is at least 3 and
  // argv[2] exists. For "numora -h x" the refused word is x; for "numora x -h" it is also x, as
  // the first word is unknown.
  std::string_view refused = known ? std::string_view(argv[2]) : first;
  // The refused word is the user's own text, so it goes through ShownOnTerminal, told whether
  // standard error, where the message goes, shows UTF-8.
  std::string message = "numora: " + std::string(known ? "unexpected argument '" : "unknown argument '") +
                        ShownOnTerminal(refused, errors.ShowsUtf8()) + "'; try 'numora --help'\n";
  errors.Write(message);
  return kExitBadArgument;
}
