// Reals and 16-bit integers: the conversions and the floor the quick-pick logic steps and indexes with.
#pragma once

#include <cstdint>

// The largest whole number not greater than x.
float FloorReal(float x);
// x rounded to the nearest whole number, halfway to even; raises kOverflow outside -32768..32767.
int16_t RealToInt16(float x);
inline float Int16ToReal(int16_t value) { return static_cast<float>(value); }
