// The browser's clock: Date.now() cut to hundredths, the local time from the C library, which asks the
// browser for its time zone.
#include "platform/web/clock.h"

#include <cmath>

#include "platform/web/page.h"

namespace {
constexpr double kMsPerHundredth = 10;
}  // namespace

ClockReading PageClock::Read() { return static_cast<ClockReading>(std::floor(page::WallClockMs() / kMsPerHundredth)); }

LocalTime PageClock::LocalTimeAt(ClockReading reading) { return local_times_.At(reading); }

void PageClock::Pause(std::chrono::milliseconds time) { page::Sleep(static_cast<int>(time.count())); }
