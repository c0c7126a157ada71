// The ending path: the report of a failure or a break, the close of every channel, and the key wait.
#pragma once

#include <string>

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

// Closes every Channel and the printer; a failure on the way does not stop the others from closing.
void CloseEverything(Channels& channels);

// Ends the program after error (or the break): the report where the cursor stands, every channel
// closed with its buffer written, and, when both standard streams are the console, the key wait.
// Gives the text that was reported, for the caller to show again once the display is restored.
std::string EndAfterFailure(EndingServices& services, const RunTimeError& error);
