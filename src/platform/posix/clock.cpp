// The local wall clock: clock_gettime and localtime_r, cut to hundredths of a second.
#include "platform/posix/clock.h"

#include <ctime>

namespace {
constexpr long kHundredthNs = 10000000;
constexpr ClockReading kHundredthsPerSecond = 100;
}  // namespace

SystemClock::SystemClock() {
  timespec resolution{};
  if (clock_getres(CLOCK_REALTIME_COARSE, &resolution) == 0 && resolution.tv_sec == 0 &&
      resolution.tv_nsec <= kHundredthNs) {
    clock_id_ = CLOCK_REALTIME_COARSE;
  }
}

LocalTime SystemClock::Now() { return LocalTimeAt(Read()); }

ClockReading SystemClock::Read() {
  timespec now{};
  clock_gettime(clock_id_, &now);
  return static_cast<ClockReading>(now.tv_sec) * kHundredthsPerSecond + now.tv_nsec / kHundredthNs;
}

LocalTime SystemClock::LocalTimeAt(ClockReading reading) {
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

void SystemClock::Pause(std::chrono::milliseconds time) {
  const auto milliseconds = static_cast<long>(time.count());
  timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0) {
  }
}
