// Tests of the time of day in seconds formed from a wall-clock reading.
#include <gtest/gtest.h>

#include "numbers/clock.h"

namespace {

// Turns wall-clock fields into seconds since midnight and compares the floats exactly, so the
// expected values must be the nearest floats.
TEST(TimeOfDaySeconds, DividesTheHundredthsAndRoundsToAReal) {
  struct Case {
    const char* name;
    LocalTime time;
    float expected;
  };
  // Floats near 86400 are 1/128 apart, so 86399.99 becomes 86399.9921875.
  const Case kCases[] = {
      {"midnight", {0, 0, 0, 0}, 0.0f},
      {"one hundredth", {0, 0, 0, 1}, 0.01f},
      {"every field", {1, 2, 3, 45}, 3723.45f},
      {"noon", {12, 0, 0, 0}, 43200.0f},
      {"half past noon and half a second", {12, 30, 0, 50}, 45000.5f},
      {"last hundredth of the day", {23, 59, 59, 99}, 86399.9921875f},
      {"leap second counts as the 59th", {23, 59, 60, 0}, 86399.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TimeOfDaySeconds(c.time), c.expected);
  }
}

}  // namespace
