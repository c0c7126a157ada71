// The browser's clock: Date.now() cut to hundredths, the local time from the C library, which asks the
// browser for its time zone.
#include "platform/web/clock.h"

#include <cmath>

#include "platform/web/page.h"

namespace {
constexpr ClockReading kHundredthsPerSecond = 100;
constexpr double kMsPerHundredth = 10;
}  // namespace

ClockReading PageClock::Read() { return static_cast<ClockReading>(std::floor(page::WallClockMs() / kMsPerHundredth)); }

LocalTime PageClock::LocalTimeAt(ClockReading reading) {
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

void PageClock::Pause(std::chrono::milliseconds time) { page::Sleep(static_cast<int>(time.count())); }
