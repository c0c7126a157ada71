// The local wall clock of the machine, read through the C library so that TZ and time-faking tools apply.
#pragma once

#include "numbers/clock.h"

class SystemClock : public Clock {
 public:
  LocalTime Now() override;
};

// Waits for the given time (the short pause before the key wait of a report).
void PauseMilliseconds(int milliseconds);
