// Choosing the six most-drawn numbers from the tally: highest counts first, the lowest number among equal
// counts, never a number that was not drawn.
#include "picks/most_drawn.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

struct Case {
  const char* name;
  std::initializer_list<std::pair<int, int64_t>> counts;  // number, count; every other count is 0
  TopSix expected;                                        // positions 1..6 in the order chosen
};

TEST(ChooseTopSix, TakesTheHighestCountsAndTheLowestNumberAmongEqualOnes) {
  const Case kCases[] = {
      {"distinct counts, chosen highest first", {{5, 9}, {1, 8}, {54, 7}, {20, 6}, {33, 5}, {2, 4}, {3, 3}},
       {0, 5, 1, 54, 20, 33, 2}},
      {"number 1 can be chosen", {{1, 50}}, {0, 1, 0, 0, 0, 0, 0}},
      {"seven equal counts: the six lowest numbers",
       {{40, 2}, {10, 2}, {30, 2}, {20, 2}, {50, 2}, {15, 2}, {5, 2}},
       {0, 5, 10, 15, 20, 30, 40}},
      {"nothing drawn: six zeros", {}, {0, 0, 0, 0, 0, 0, 0}},
      {"counts past 16 bits are compared as they are", {{7, 40000}, {8, 39999}, {9, 32767}},
       {0, 7, 8, 9, 0, 0, 0}},
      {"counts past 32 bits are compared as they are", {{3, 4294967297}, {4, 4294967296}, {5, 2147483647}},
       {0, 3, 4, 5, 0, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DrawTally tally{};
    for (auto [number, count] : c.counts) tally[number] = count;
    EXPECT_EQ(ChooseTopSix(tally), c.expected);
  }
}

}  // namespace
