// The local wall clock: clock_gettime and localtime_r, cut to hundredths of a second.
#include "platform/clock.h"

#include <ctime>

namespace {
constexpr long kHundredthNs = 10000000;
}  // namespace

SystemClock::SystemClock() {
  timespec resolution{};
  if (clock_getres(CLOCK_REALTIME_COARSE, &resolution) == 0 && resolution.tv_sec == 0 &&
      resolution.tv_nsec <= kHundredthNs) {
    clock_id_ = CLOCK_REALTIME_COARSE;
  }
}

LocalTime SystemClock::Now() {
  timespec now{};
  clock_gettime(clock_id_, &now);
  if (now.tv_sec != last_second_) {
    tm local{};
    localtime_r(&now.tv_sec, &local);
    last_local_.hours = local.tm_hour;
    last_local_.minutes = local.tm_min;
    last_local_.seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
    last_second_ = now.tv_sec;
  }
  LocalTime time = last_local_;
  time.hundredths = static_cast<int>(now.tv_nsec / kHundredthNs);
  return time;
}

void PauseMilliseconds(int milliseconds) {
  timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0) {
  }
}
