// The program-wide state the driver owns and the stages share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/text.h"

// How often each number 1..54 was drawn in this pass; index 0 is unused. Counts are 64-bit so they
// never wrap, however many sets a pass makes.
using DrawTally = std::array<int64_t, 55>;
// The six most-drawn numbers, positions 1..6; index 0 is unused.
using TopSix = std::array<int16_t, 7>;

// The channel of the pick file: written by the generator, read back by the review.
constexpr int16_t kPickChannel = 1;

// Sets every entry of a fixed table to zero.
template <typename T, size_t N>
void ZeroTable(std::array<T, N>& table) {
  table.fill(0);
}

struct ProgramState {
  Text pick_file_name;
  float sets_wanted = 0;
  Text printer_answer;
  Text continue_answer;
  DrawTally draw_tally{};
  TopSix top_six{};
};
