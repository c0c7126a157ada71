// The local wall clock, read with hundredths of a second, and the pause: each system reads its own clock;
// tests give fixed times.
#pragma once

#include <chrono>
#include <cstdint>

struct LocalTime {
  int hours = 0;       // 0..23
  int minutes = 0;     // 0..59
  int seconds = 0;     // 0..59 (60 in a leap second is taken as 59)
  int hundredths = 0;  // 0..99
};

// A raw reading of the clock: two equal readings are the same local time.
using ClockReading = int64_t;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
  // A reading of the clock now, cheaper than Now(): a caller that kept the last one sees that the clock
  // stood still without converting it to a local time. By default the fields of Now(), packed.
  virtual ClockReading Read();
  // The local time of a reading that Read() gave.
  virtual LocalTime LocalTimeAt(ClockReading reading);
  // Waits for the given time (the short pause before the key wait of a report); by default not at all.
  virtual void Pause(std::chrono::milliseconds) {}
};
