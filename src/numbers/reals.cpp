// Reals and 16-bit integers: the floor and the rounding conversion with its overflow check.
#include "numbers/reals.h"

#include <cmath>

#include "errors/run_time_error.h"

float FloorReal(float x) { return std::floor(x); }

int16_t RealToInt16(float x) {
  // Rounds halfway to even by hand, so the result does not hang on the floating-point rounding mode.
  const double value = x;
  double rounded = std::floor(value);
  const double fraction = value - rounded;  // exact: a real's fraction fits a double
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0)) rounded += 1.0;
  // A NaN is in no range, so it raises the overflow too (an invalid operation).
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) RaiseError(kOverflow);
  return static_cast<int16_t>(rounded);
}
