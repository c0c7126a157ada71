// The local time of a clock reading in hundredths of a second since the epoch, through the C library's
// localtime_r (so TZ and the time zone files apply). Used by the Linux clock and by the page's clock.
#pragma once

#include <ctime>

#include "platform/clock.h"

class LocalTimeOfReadings {
 public:
  static constexpr ClockReading kHundredthsPerSecond = 100;

  LocalTime At(ClockReading reading);

 private:
  // The local time of the last whole second converted, so that readings within one second skip the
  // conversion.
  time_t last_second_ = -1;
  LocalTime last_local_;
};
