// The time of day in seconds as a 4-byte real, formed from the wall-clock reading of the platform.
#include "numbers/clock.h"

#include <algorithm>

namespace {
constexpr int kFieldBits = 16;  // each field of a local time fits in 16 bits of a packed reading
constexpr ClockReading kFieldMask = (ClockReading{1} << kFieldBits) - 1;
}  // namespace

ClockReading Clock::Read() {
  const LocalTime now = Now();
  ClockReading reading = 0;
  for (int field : {now.hours, now.minutes, now.seconds, now.hundredths}) {
    reading = reading << kFieldBits | (field & kFieldMask);
  }
  return reading;
}

LocalTime Clock::LocalTimeAt(ClockReading reading) {
  LocalTime time;
  for (int* field : {&time.hundredths, &time.seconds, &time.minutes, &time.hours}) {
    *field = static_cast<int>(reading & kFieldMask);
    reading >>= kFieldBits;
  }
  return time;
}

float TimeOfDaySeconds(const LocalTime& time) {
  const int seconds = std::min(time.seconds, 59);  // a leap second counts as the 59th
  const long hundredths =
      ((static_cast<long>(time.hours) * 60 + time.minutes) * 60 + seconds) * 100 + time.hundredths;
  // Divided with a 64-bit significand (long double on x86-64), then rounded once more to a real.
  const long double t = static_cast<long double>(hundredths) / 100.0L;
  return static_cast<float>(t);
}
