// The program's command line: none starts a run; --help and --version answer and end; anything else is
// refused with a one-line message on standard error.
#pragma once

#include <optional>

class StandardError;
class StandardOutput;

// Answers the command line when it has arguments and gives the exit status to end with; gives nothing
// when there are none and the run starts. Reads nothing and touches no file but the standard streams.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, StandardOutput& out,
                                     StandardError& errors);
