// The time of day, read from the local wall clock with hundredths of a second.
#pragma once

struct LocalTime {
  int hours = 0;       // 0..23
  int minutes = 0;     // 0..59
  int seconds = 0;     // 0..59 (60 in a leap second is taken as 59)
  int hundredths = 0;  // 0..99
};

// The local wall clock; the platform reads the real one, tests give fixed times.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
};

// Seconds since midnight as a 4-byte real: the count of hundredths divided by 100, rounded once.
float TimeOfDaySeconds(const LocalTime& time);
