// The local wall clock of the machine, read through the C library so that TZ and time-faking tools apply.
#pragma once

#include <ctime>

#include "platform/clock.h"
#include "platform/shared/local_time.h"

class SystemClock : public Clock {
 public:
  SystemClock();
  LocalTime Now() override;
  // Hundredths of a second since the epoch.
  ClockReading Read() override;
  LocalTime LocalTimeAt(ClockReading reading) override;
  // Waits for the given time, however often a signal cuts the wait short.
  void Pause(std::chrono::milliseconds time) override;

 private:
  // The clock read: the kernel's coarse wall clock when it is at least as fine as a hundredth of a second
  // (it is read without asking the hardware, which matters when a clock read comes before every set),
  // else the precise one.
  clockid_t clock_id_ = CLOCK_REALTIME;
  LocalTimeOfReadings local_times_;
};
