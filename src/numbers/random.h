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
  // repeat sets while the clock stands still. Gives true unless the clock gave the reading it gave
  // last time (so at most about a hundred times a second): the moment for the set loop to look at the
  // keyboard.
  bool ReseedFromClock();

  uint32_t state() const { return static_cast<uint32_t>(state_ & kStateMask); }
  void set_state(uint32_t state) { state_ = state & kStateMask; }

 private:
  static constexpr uint64_t kStateMask = 0xFFFFFF;

  Clock& clock_;
  // The state is the low 24 bits of a 64-bit integer: the step is exact modulo 2^24 without cutting the
  // higher bits off each time, and no store to a table of 32-bit counts can touch a 64-bit integer, so
  // the draw loop keeps it in a register.
  uint64_t state_ = kStartingRandomState;
  std::optional<uint16_t> last_installed_;
  // The clock reading whose value is the one installed last; kNoReading (no reading is so far in the past)
  // after a reseed with any other value. A plain number: one compare per set, the set loop's hot path.
  static constexpr ClockReading kNoReading = INT64_MIN;
  ClockReading last_reading_ = kNoReading;
};

// One lottery number 1..54: floor(RandomFraction * 54) + 1 (an Int16 value, held as an int index).
int DrawNumber(RandomGenerator& random);
