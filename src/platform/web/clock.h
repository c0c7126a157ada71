// The browser's wall clock, to the hundredth of a second, in the browser's time zone.
#pragma once

#include <ctime>

#include "platform/clock.h"

class PageClock : public Clock {
 public:
  LocalTime Now() override { return LocalTimeAt(Read()); }
  // Hundredths of a second since the epoch.
  ClockReading Read() override;
  LocalTime LocalTimeAt(ClockReading reading) override;
  // Waits for the given time, the page running meanwhile.
  void Pause(std::chrono::milliseconds time) override;

 private:
  // The local time of the last whole second converted, so that readings within one second skip the
  // conversion.
  time_t last_second_ = -1;
  LocalTime last_local_;
};
