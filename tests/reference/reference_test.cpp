// Tests of the tests' own reference against the examples the rules give: the generator's sequence and reseed,
// the integer text, the set line, the tally table's pairs and rows, and the choice of the six.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "reference/expected_output.h"

namespace {

// Checks the reference functions mainly against literal results. The generator is tested from
// single steps through reseeding and stepping back to whole sets, then come the texts, the tally
// table and the six. Expected table rows are put together with TallyPair, so its own output is
// checked first in that test. The tests share no state: each builds the generator or tally it
// needs, so they can run in any order.
TEST(ReferenceGenerator, RunsTheWorkedSequenceFromTheStartingState) {
  struct Step {
    uint32_t state;
    int number;  // floor of state / 2^24 * 54, plus 1
  };
  const Step kSteps[] = {{0xB49EC3, 39}, {0x888E7A, 29}, {0x945B55, 32}};
  ReferenceGenerator generator;
  EXPECT_EQ(generator.state(), 0x050000u);
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.state);
    // DrawNumber advances the state, so it has to run before the state is compared.
    EXPECT_EQ(generator.DrawNumber(), step.number);
    EXPECT_EQ(generator.state(), step.state);
  }
}

TEST(ReferenceGenerator, ReseedsWithTheWorkedWordBeforeTheFirstSet) {
  EXPECT_EQ(ReseedWord(43200.5), 0x58F5);  // upper words 40E5 and 1810
  EXPECT_EQ(ReseedWord(0.0), 0);
  EXPECT_EQ(ClockWord(4320050), 0x58F5);  // 43200.5 seconds
  EXPECT_EQ(ClockWord(4320000), 0x58E5);  // noon: 40E5 XOR 1800
  EXPECT_EQ(ClockWord(0), 0);
  EXPECT_EQ(HundredthsOfDay("2026-01-01 12:00:00"), 4320000);
  // The third digit is dropped: .495 counts as 49 hundredths, not 50.
  EXPECT_EQ(HundredthsOfDay("2026-01-01 12:00:00.495"), 4320049);
  EXPECT_EQ(HundredthsOfDay("2026-01-01 23:59:59.9"), 8639990);
  ReferenceGenerator generator;
  Tally tally{};
  // A new generator has installed no word yet and its state ends in 00, so this call begins at
  // 58F500.
  PickSet set = generator.DrawSet(0x58F5, tally);
  // From 58F500 the states CCBFC3, 042B7A and D58455 give 44, 1 and 46.
  EXPECT_EQ(set[0], 44);
  EXPECT_EQ(set[1], 1);
  EXPECT_EQ(set[2], 46);
  long draws = 0;
  for (long count : tally) draws += count;
  // Only a lower bound holds here, because each repeated number adds a draw beyond the six.
  EXPECT_GE(draws, 6);
  for (int number : set) EXPECT_GE(tally[number], 1) << number;
}

TEST(ReferenceGenerator, StateBeforeLeadsToTheTarget) {
  // The targets include both ends of the range; 0 and 1 also make the subtraction in StateBefore
  // wrap.
  for (uint32_t target : {0u, 1u, 0x58F500u, kRandomStates - 1}) {
    SCOPED_TRACE(target);
    uint32_t state = StateBefore(target);
    // The step is written out because a ReferenceGenerator offers no way to set its state
    // directly.
    EXPECT_EQ((uint64_t{state} * kRandomMultiplier + kRandomIncrement) % kRandomStates, target);
  }
}

TEST(ReferenceGenerator, SetDrawsAgainOnARepeatAndCountsEveryDraw) {
  // The second 5, the third 5 and the second 9 are refused, so nine draws fill six places. The
  // list must reach a sixth distinct number, or the source would read past its end.
  const int kNumbers[] = {5, 5, 9, 5, 12, 30, 9, 31, 54};
  size_t next = 0;
  Tally tally{};
  PickSet set = DrawSetFrom([&] { return kNumbers[next++]; }, &tally);
  EXPECT_EQ(set, (PickSet{5, 9, 12, 30, 31, 54}));
  EXPECT_EQ(tally[5], 3);
  EXPECT_EQ(tally[9], 2);
  EXPECT_EQ(tally[54], 1);
}

TEST(ReferenceTexts, IntegerTextAndSetLineFollowTheWorkedExamples) {
  struct Case {
    long value;
    const char* text;
  };
  const Case kCases[] = {{7, " 7 "}, {34, " 34 "}, {0, " 0 "}, {-5, "-5 "}, {-32768, "-32768 "}};
  for (const Case& c : kCases) EXPECT_EQ(IntegerText(c.value), c.text) << c.value;
  EXPECT_EQ(SetLine({34, 17, 38, 32, 28, 49}), " Lotto Quick pick :  34  17  38  32  28  49 ");
}

TEST(ReferenceTally, PairsAndRowsFollowTheWorkedExamples) {
  EXPECT_EQ(TallyPair(7, 12), "    7    12 ");
  EXPECT_EQ(TallyPair(54, 0), "   54     0 ");
  EXPECT_EQ(TallyPair(3, 12345), "    3  %12345 ");  // a count wider than the field grows behind "%"
  EXPECT_EQ(TallyPair(3, -32768), "    3  %-32768 ");

  Tally tally{};
  tally[1] = 2;
  tally[54] = 1;
  std::vector<std::string> lines = TallyTableLines(tally);
  // Heading, rule and eleven rows.
  ASSERT_EQ(lines.size(), 13u);
  // Six blanks of indent and the heading's own leading blank make seven.
  EXPECT_EQ(lines[0], "       Here are the stats on each number 1 to 54 ");
  EXPECT_EQ(lines[1], "      " + std::string(60, '='));
  EXPECT_EQ(lines[2], "    " + TallyPair(1, 2) + TallyPair(2, 0) + TallyPair(3, 0) + TallyPair(4, 0) +
                          TallyPair(5, 0));
  EXPECT_EQ(lines[12], "    " + TallyPair(51, 0) + TallyPair(52, 0) + TallyPair(53, 0) + TallyPair(54, 1));
  EXPECT_EQ(TallyTableBytes(tally).substr(0, lines[0].size() + 2), lines[0] + "\r\n");
  EXPECT_FALSE(TallyTableBytes(tally).ends_with("\n")) << "the last row stays open";
}

TEST(ReferenceSix, TakesTheHighestCountsTheLowestNumberFirstAndNeverAnUndrawnOne) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, long>> counts;
    std::array<int, 6> six;
  };
  // In the tie case seven numbers share count 2, so the highest, 50, drops out and 8 with its
  // single draw is not reached. In the case after it, 54 and 53 go in first and 1 to 4 fill the
  // four places left, leaving out 5.
  const Case kCases[] = {
      {"nothing drawn", {}, {0, 0, 0, 0, 0, 0}},
      {"fewer than six drawn", {{40, 1}, {2, 3}}, {0, 0, 0, 0, 2, 40}},
      {"ties go to the lower number",
       {{9, 2}, {3, 2}, {50, 2}, {1, 2}, {44, 2}, {20, 2}, {7, 2}, {8, 1}},
       {1, 3, 7, 9, 20, 44}},
      {"higher counts first", {{54, 9}, {53, 8}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}, {1, 2, 3, 4, 53, 54}},
      {"a negative count is never chosen", {{10, -32768}, {11, 1}}, {0, 0, 0, 0, 0, 11}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Tally tally{};
    // Numbers not listed keep a count of zero and so cannot be chosen.
    for (const auto& [number, count] : c.counts) tally[number] = count;
    EXPECT_EQ(SixNumbers(tally), c.six);
  }
  Tally tally{};
  tally[12] = 1;
  // The five zeros that fill up the six sort ahead of 12, and each is printed like any other
  // number.
  EXPECT_EQ(SixNumbersText(tally), " 0  0  0  0  0  12 ");
}

}  // namespace
