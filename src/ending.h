// The ending path: how the program ends, normally, after a run-time error or the break, or after a
// start-up failure, with every channel closed and the terminal given back as it was found. It
// orchestrates the layers below it and sits beside main.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "errors/run_time_error.h"
#include "exit_status.h"
#include "services.h"

class ConsoleSession;
class StandardError;
class StandardOutput;

// What the ending meets of the system besides the services: the console session it gives back, standard
// output and standard error.
struct EndingEdges {
  ConsoleSession& console;
  StandardOutput& out;
  StandardError& errors;
};

// How the ending meets the console, decided once at start-up.
struct EndingPolicy {
  // Both standard streams are the console: the report is followed by the key wait.
  bool key_wait = false;
  // Standard output is the console but there is no key wait: the report, shown only inside the
  // program's own screen, is written again once the terminal is given back, so that it is not lost.
  bool show_unseen_report = false;
  // The pause before the key wait, so that a key already on its way is discarded with the type-ahead.
  std::chrono::milliseconds pause_before_key_wait{250};

  static EndingPolicy For(bool stdin_is_console, bool stdout_is_console, std::chrono::milliseconds pause);
};

// What the ending leaves to write once the terminal is given back.
struct EndingOutcome {
  // The report the user has not seen, to be shown again on the restored terminal.
  std::string unseen_report;
  // The causes in plain words of the failure and of any failure met while closing, one per line.
  std::string causes;
  // What the program exits with.
  ExitStatus exit_status = kExitNormal;
};

// The exit status after the report of error: 130 after the break, 255 after the start-up layer's
// stack message, the one an outside end tells, 1 after any other report.
ExitStatus ExitStatusAfter(const RunTimeError& error);

// Runs the program driver and ends the program: every channel closed, the screen brought up to date,
// the terminal given back, then the unseen report, the last of standard output and the causes on
// standard error. A failure of the dialogue ends through EndAfterFailure. Gives the exit status.
ExitStatus RunToEnd(Services& services, const EndingPolicy& policy, const EndingEdges& edges);

// Ends the program after error (or the break): the report where the cursor stands, every channel
// closed with its buffer written, and the key wait when the policy has one. The first report stands
// when a close fails.
EndingOutcome EndAfterFailure(Services& services, const EndingPolicy& policy, const RunTimeError& error);

// Closes every Channel and the printer; a failure on the way does not stop the others from closing.
// The causes of the failures met go to causes, one per line.
void CloseEverything(Channels& channels, std::string& causes);

// Ends the program after a failure of the start-up: the terminal given back, the report on standard
// output (no place: it is a start-up failure) and its cause on standard error. Gives the exit status.
ExitStatus EndAfterStartupFailure(const RunTimeError& error, const EndingEdges& edges);

// Text from outside as a line on standard error may show it: control characters (C0, DEL, and C1:
// U+0080..U+009F in a UTF-8 locale, the bytes 0x80..0x9F in any other) and, in a UTF-8 locale, bytes that
// are not well-formed UTF-8 are shown as '?', so that none reaches the terminal as a command.
std::string ShownOnTerminal(std::string_view text, bool utf8);

// The lines of causes, each as "numora: " and the line as ShownOnTerminal gives it, for standard error.
std::string DiagnosticLines(std::string_view causes, bool utf8);
