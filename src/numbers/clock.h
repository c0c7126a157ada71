// The time of day, read from the local wall clock with hundredths of a second.
#pragma once

#include "platform/clock.h"

// Seconds since midnight as a 4-byte real: the count of hundredths divided by 100, rounded once.
float TimeOfDaySeconds(const LocalTime& time);
