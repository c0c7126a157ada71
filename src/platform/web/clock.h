// The browser's wall clock, to the hundredth of a second, in the browser's time zone.
#pragma once

#include "platform/clock.h"
#include "platform/shared/local_time.h"

class PageClock : public Clock {
 public:
  LocalTime Now() override { return LocalTimeAt(Read()); }
  // Hundredths of a second since the epoch.
  ClockReading Read() override;
  LocalTime LocalTimeAt(ClockReading reading) override;
  // Waits for the given time, the page running meanwhile.
  void Pause(std::chrono::milliseconds time) override;

 private:
  LocalTimeOfReadings local_times_;
};
