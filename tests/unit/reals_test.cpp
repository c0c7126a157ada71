// Tests of the real and integer steps: the floor and the rounding conversion with its overflow.
#include "numbers/reals.h"

#include <gtest/gtest.h>

#include <limits>

#include "errors/run_time_error.h"

namespace {

// Feeds single reals to RealToInt16 and FloorReal and compares exact results, with values placed
// where rounding, truncation and flooring differ.
TEST(RealToInt16, RoundsToNearestHalfwayToEven) {
  struct Case {
    float real;
    int16_t expected;
  };
  // 0.49999997f is the largest float below 0.5; adding 0.5 and flooring would give 1, as the float
  // sum rounds up to 1.0.
  const Case kCases[] = {
      {2.5f, 2},       {3.5f, 4},       {-2.5f, -2},   {0.5f, 0},    {1.5f, 2},  // halfway to even
      {-0.5f, 0},      {-1.5f, -2},     {2.9f, 3},     {-2.9f, -3},  {0.49999997f, 0},
      {32767.4f, 32767}, {-32768.5f, -32768}, {54.0f, 54}, {0.0f, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.real);
    EXPECT_EQ(RealToInt16(c.real), c.expected);
  }
}

TEST(RealToInt16, RaisesOverflowOutsideTheRange) {
  // A NaN fails every ordered comparison, so a check that only looks for values beyond the limits
  // would let it through.
  const float kCases[] = {
      32767.5f,  // rounds to the even 32768
      -32768.51f, 40000.0f, -1e10f, std::numeric_limits<float>::infinity(),
      -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
  };
  for (float real : kCases) {
    SCOPED_TRACE(real);
    try {
      RealToInt16(real);
      ADD_FAILURE() << "no error raised";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.key(), (ErrorKey{kErrorGroup, kOverflow}));
    }
  }
}

TEST(FloorReal, GivesTheLargestWholeNumberNotAbove) {
  struct Case {
    float real;
    float expected;
  };
  // -0.5 tells a floor from truncation, and 1e20f does not fit a 64-bit integer, so the result
  // must stay a real.
  const Case kCases[] = {
      {2.9f, 2.0f}, {-0.5f, -1.0f}, {-3.0f, -3.0f}, {53.99999678134918f, 53.0f}, {1e20f, 1e20f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.real);
    EXPECT_EQ(FloorReal(c.real), c.expected);
  }
}

}  // namespace
