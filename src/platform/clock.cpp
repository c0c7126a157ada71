// The clock's readings by default: the fields of a local time packed into one number.
#include "platform/clock.h"

#include <initializer_list>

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
