// The message table: every text of an error, a report piece or a start-up failure, by group and number.
#pragma once

#include <string_view>

#include "errors/run_time_error.h"

// The text of key; a key missing from the table gives "Unprintable error".
std::string_view MessageText(ErrorKey key);
