// The program's one random generator: a 24-bit linear congruential generator with a fixed start,
// reseeded from the time of day.
#pragma once

#include <cstdint>
#include <optional>

#include "numbers/clock.h"

constexpr uint32_t kStartingRandomState = 0x050000;

// The 16-bit value that a reseed with x installs in bits 8 to 23 of the state.
uint16_t ReseedValue(double x);

class RandomGenerator {
 public:
  explicit RandomGenerator(Clock& clock) : clock_(clock) {}

  // Advances the state once and gives state / 2^24.
  float RandomFraction();
  // Replaces bits 8 to 23 of the state with ReseedValue(x).
  void Reseed(double x);
  // Reseeds from TimeOfDaySeconds, but only when the value it would install differs from the one the
  // last reseed installed (the first reseed of the run always happens), so a fast machine does not
  // repeat sets while the clock stands still.
  void ReseedFromClock();

  uint32_t state() const { return static_cast<uint32_t>(state_); }
  void set_state(uint32_t state) { state_ = state & 0xFFFFFF; }

 private:
  Clock& clock_;
  // The 24 bits are held in a 64-bit integer, which no store to a table of 32-bit counts can touch:
  // the draw loop can keep it in a register.
  uint64_t state_ = kStartingRandomState;
  std::optional<uint16_t> last_installed_;
  // The clock reading whose value is the one installed last; none after a reseed with any other value.
  std::optional<LocalTime> last_reading_;
};

// One lottery number 1..54: floor(RandomFraction * 54) + 1.
int16_t DrawNumber(RandomGenerator& random);
