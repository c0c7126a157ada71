// The local wall clock: clock_gettime and localtime_r, cut to hundredths of a second.
#include "platform/posix/clock.h"

#include <ctime>

namespace {
constexpr long kHundredthNs = 10000000;
constexpr ClockReading kHundredthsPerSecond = LocalTimeOfReadings::kHundredthsPerSecond;
}  // namespace

SystemClock::SystemClock() {
  timespec resolution{};
  // A tick of exactly 10 ms still passes; if the query fails or the tick is coarser, the precise
  // clock set in the header stays.
  if (clock_getres(CLOCK_REALTIME_COARSE, &resolution) == 0 && resolution.tv_sec == 0 &&
      resolution.tv_nsec <= kHundredthNs) {
    clock_id_ = CLOCK_REALTIME_COARSE;
  }
}

LocalTime SystemClock::Now() { return LocalTimeAt(Read()); }

ClockReading SystemClock::Read() {
  timespec now{};
  clock_gettime(clock_id_, &now);
  // tv_nsec is never negative: the unsigned division by a constant is a multiply and a shift (the set loop
  // reads the clock before every set).
  const auto hundredths = static_cast<unsigned long>(now.tv_nsec) / static_cast<unsigned long>(kHundredthNs);
  return static_cast<ClockReading>(now.tv_sec) * kHundredthsPerSecond + static_cast<ClockReading>(hundredths);
}

LocalTime SystemClock::LocalTimeAt(ClockReading reading) { return local_times_.At(reading); }

void SystemClock::Pause(std::chrono::milliseconds time) {
  const auto milliseconds = static_cast<long>(time.count());
  timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  // An interrupted nanosleep stores the unslept time back in pause, so each retry waits only for
  // the remainder.
  while (nanosleep(&pause, &pause) != 0) {
  }
}
