// The time of day in seconds as a 4-byte real, formed from the wall clock's local time.
#include "numbers/clock.h"

#include <algorithm>

float TimeOfDaySeconds(const LocalTime& time) {
  const int seconds = std::min(time.seconds, 59);  // a leap second counts as the 59th
  const long hundredths =
      ((static_cast<long>(time.hours) * 60 + time.minutes) * 60 + seconds) * 100 + time.hundredths;
  // Divided with a 64-bit significand (long double on x86-64), then rounded once more to a real.
  const long double t = static_cast<long double>(hundredths) / 100.0L;
  return static_cast<float>(t);
}
