// Runs the built program (through the launcher) on redirected standard streams in a fresh directory of its
// own, under a frozen clock, and gives back what it wrote.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/launcher.h"

struct ProgramRun {
  std::string output;      // the bytes of standard output
  int exit_code = -1;      // -1 when it did not exit normally
  int signal = 0;          // the signal that ended it, if any
  std::string directory;   // its current directory, left in place for the test to look into
  std::string errors;      // the bytes of standard error, when RunOptions::capture_errors
};

struct RunOptions {
  std::vector<std::string> arguments;                // the command line after the program's name
  std::string frozen_time = e2e::kNoon;              // local time in TZ=UTC; empty for the real clock
  std::map<std::string, std::string> environment;    // more variables for the program
  std::string directory;                             // run here instead of in a fresh directory
  int timeout_seconds = 60;                          // the program is killed after this long
  bool capture_errors = false;                       // standard error into ProgramRun::errors (else the test's)
  bool child_signal_ignored = false;                 // started with SIGCHLD ignored
};

// Runs the program with input as its standard input (a pipe, closed after the input).
ProgramRun RunWithInput(const std::string& input, const RunOptions& options = {});

// A fresh empty directory under /tmp.
std::string MakeTemporaryDirectory();

// The contents of a file, or an empty string when it cannot be read.
std::string ReadFile(const std::string& path);

bool FileExists(const std::string& path);
