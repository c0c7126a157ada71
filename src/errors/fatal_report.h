// The FatalReport: the text that names a run-time error, the module and the place of the failing call.
#pragma once

#include <string>

#include "errors/run_time_error.h"

// The FatalReport of error: CR LF, the message, the place unless a start-up failure, CR LF.
std::string FatalReport(const RunTimeError& error);
