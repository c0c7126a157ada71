// The ending path: the report of a failure or a break, the close of every channel, and the key wait.
#pragma once

#include <string>
#include <string_view>

#include "errors/run_time_error.h"

class Screen;
class Channels;
class PrintStatements;
class KeySource;

struct EndingServices {
  Screen& screen;
  Channels& channels;
  PrintStatements& print;
  KeySource& keys;
  bool stdin_is_console;
  bool stdout_is_console;
};

// The FatalReport of error: CR LF, the message, the place unless a start-up failure, CR LF.
std::string FatalReport(const RunTimeError& error);

// What the ending leaves for the caller to write once the terminal is given back.
struct EndingOutcome {
  // The report, when the user has not seen it yet (no key wait): shown again on the restored display.
  std::string unseen_report;
  // The causes in plain words of the failure and of any failure met while closing, one per line.
  std::string causes;
};

// Closes every Channel and the printer; a failure on the way does not stop the others from closing.
// The causes of the failures met go to causes, one per line.
void CloseEverything(Channels& channels, std::string& causes);

// Ends the program after error (or the break): the report where the cursor stands, every channel
// closed with its buffer written, and, when both standard streams are the console, the key wait.
EndingOutcome EndAfterFailure(EndingServices& services, const RunTimeError& error);

// The lines of causes, each as "numora: " and the line, for standard error.
std::string DiagnosticLines(std::string_view causes);
