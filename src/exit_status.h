// The exit statuses of the program, so that a caller can tell a good run from a failed one.
#pragma once

enum ExitStatus : int {
  kExitNormal = 0,              // a normal end; --help and --version answered
  kExitAfterReport = 1,         // after an error report or a start-up failure report
  kExitBadArgument = 2,         // an argument the program does not know
  kExitAfterBreak = 130,        // after the break report, as a shell reports a run ended by Ctrl-C
  kExitAfterStackMessage = 255  // after the start-up layer's stack message
};
