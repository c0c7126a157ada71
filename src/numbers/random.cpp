// The program's random generator: the 24-bit linear congruential step, the reseed from an 8-byte real and
// from the time of day, and the draw of one lottery number.
#include "numbers/random.h"

#include <cmath>
#include <cstring>

#include "numbers/clock.h"
#include "numbers/reals.h"

namespace {

constexpr uint32_t kMultiplier = 0xFD43FD;
constexpr uint32_t kIncrement = 0xC39EC3;
constexpr float kStateScale = 16777216.0f;  // 2^24: the state as a fraction of it is exact in a real

}  // namespace

uint16_t ReseedValue(double x) {
  uint64_t pattern = 0;
  std::memcpy(&pattern, &x, sizeof pattern);  // the real's bit pattern (one move; std::bit_cast is not in every C++ library)
  const auto bytes_4_5 = static_cast<uint16_t>(pattern >> 32);
  const auto bytes_6_7 = static_cast<uint16_t>(pattern >> 48);
  return static_cast<uint16_t>(bytes_4_5 ^ bytes_6_7);
}

float RandomGenerator::RandomFraction() {
  state_ = state_ * kMultiplier + kIncrement;
  return static_cast<float>(state()) / kStateScale;
}

void RandomGenerator::Reseed(double x) {
  const uint16_t value = ReseedValue(x);
  state_ = (state_ & 0xFF) + (static_cast<uint64_t>(value) << 8);
  last_installed_ = value;
  last_reading_ = kNoReading;
}

bool RandomGenerator::ReseedFromClock() {
  const ClockReading reading = clock_.Read();
  // The same reading as the last one gives the same value, which is the one installed last.
  if (last_reading_ == reading) return false;
  const double t = TimeOfDaySeconds(clock_.LocalTimeAt(reading));
  if (!last_installed_ || *last_installed_ != ReseedValue(t)) Reseed(t);
  last_reading_ = reading;
  return true;
}

int DrawNumber(RandomGenerator& random) {
  // r * 54 is exact in the 64-bit intermediate, so floor(r * 54) + 1 is (state * 54) div 2^24 + 1.
  random.RandomFraction();
  return static_cast<int>((random.state() * uint32_t{54} >> 24) + 1);
}
