// Local times of clock readings, one C library conversion per whole second.
#include "platform/shared/local_time.h"

LocalTime LocalTimeOfReadings::At(ClockReading reading) {
  // Whole seconds rounded down, so that a time before the epoch keeps its hundredths in 0..99.
  ClockReading second = reading / kHundredthsPerSecond;
  if (reading % kHundredthsPerSecond < 0) --second;
  const auto hundredths = static_cast<int>(reading - second * kHundredthsPerSecond);
  if (second != last_second_) {
    const auto seconds = static_cast<time_t>(second);
    tm local{};
    localtime_r(&seconds, &local);
    last_local_.hours = local.tm_hour;
    last_local_.minutes = local.tm_min;
    last_local_.seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
    last_second_ = seconds;
  }
  LocalTime time = last_local_;
  time.hundredths = hundredths;
  return time;
}
