// Tests of the random generator: its sequence from the start, reseeding, the draw of a lottery number,
// and the reseed from a clock that stands still.
#include "numbers/random.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <set>
#include <vector>

#include "console_fakes.h"
#include "numbers/clock.h"
#include "reference/expected_output.h"

namespace {

// One set of six distinct numbers drawn from the generator, by the reference's rule for a set.
PickSet DrawSet(RandomGenerator& random) {
  return DrawSetFrom([&] { return static_cast<int>(DrawNumber(random)); });
}

class RandomGeneratorTest : public ::testing::Test {
 protected:
  FakeClock clock_;
  RandomGenerator random_{clock_};
};

struct Step {
  uint32_t state;
  float fraction;
  int16_t number;
};

// Runs the generator through steps: each fraction with its state, then the same from the start as draws.
void ExpectSteps(RandomGenerator& random, const std::vector<Step>& steps) {
  const uint32_t start = random.state();
  for (const Step& step : steps) {
    EXPECT_EQ(random.RandomFraction(), step.fraction);
    EXPECT_EQ(random.state(), step.state);
  }
  random.set_state(start);
  for (const Step& step : steps) EXPECT_EQ(DrawNumber(random), step.number);
}

TEST_F(RandomGeneratorTest, RunsItsSequenceFromTheStartingState) {
  EXPECT_EQ(random_.state(), 0x050000u);
  ExpectSteps(random_, {{0xB49EC3, 0.7055475115776062f, 39},
                        {0x888E7A, 0.5334240198135376f, 29},
                        {0x945B55, 0.5795186161994934f, 32}});
}

TEST_F(RandomGeneratorTest, ReseedReplacesBits8To23) {
  random_.Reseed(43200.5);
  EXPECT_EQ(random_.state(), 0x58F500u);
  ExpectSteps(random_, {{0xCCBFC3, 0.7998010516166687f, 44},
                        {0x042B7A, 0.016288399696350098f, 1},
                        {0xD58455, 0.8340504765510559f, 46}});
}

TEST_F(RandomGeneratorTest, ReseedWithZeroKeepsOnlyTheLow8Bits) {
  random_.set_state(0xABCDEF);
  random_.Reseed(0.0);
  EXPECT_EQ(random_.state(), 0xEFu);
  random_.set_state(0);
  EXPECT_EQ(DrawNumber(random_), 42);
  EXPECT_EQ(random_.state(), 12820163u);
}

TEST(ReseedValue, XorsTheTwoUpperWordsOfTheBitPattern) {
  struct Case {
    const char* name;
    double x;
    uint16_t expected;
  };
  const Case kCases[] = {
      {"worked example", 43200.5, 0x58F5},
      {"zero", 0.0, 0x0000},
      {"negative zero", -0.0, 0x8000},
      {"one", 1.0, 0x3FF0},
      {"lower 32 bits take no part", std::bit_cast<double>(0x40E51810FFFFFFFFull), 0x58F5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReseedValue(c.x), c.expected);
  }
}

TEST_F(RandomGeneratorTest, DrawsTheLowestAndHighestNumberAtTheEndStates) {
  random_.set_state(StateBefore(0));
  EXPECT_EQ(random_.RandomFraction(), 0.0f);
  random_.set_state(StateBefore(0));
  EXPECT_EQ(DrawNumber(random_), 1);
  random_.set_state(StateBefore(kRandomStates - 1));
  EXPECT_EQ(DrawNumber(random_), 54);
}

// The generator visits every state once per period, so one period shows how often each number comes.
TEST_F(RandomGeneratorTest, EveryNumberComesFromItsShareOfTheStates) {
  std::array<int, 55> counts{};
  for (uint32_t i = 0; i < kRandomStates; ++i) ++counts[DrawNumber(random_)];
  const std::set<int> kOftener = {1, 6, 11, 17, 22, 28, 33, 38, 44, 49};
  EXPECT_EQ(counts[0], 0);
  for (int number = 1; number <= 54; ++number) {
    SCOPED_TRACE(number);
    EXPECT_EQ(counts[number], kOftener.count(number) ? 310690 : 310689);
  }
  EXPECT_EQ(random_.state(), kStartingRandomState);
}

TEST_F(RandomGeneratorTest, FirstReseedFromTheClockAlwaysHappens) {
  clock_.now = {12, 0, 0, 0};  // 43200 seconds: 40E5 XOR 1800
  random_.set_state(0x123456);
  random_.ReseedFromClock();
  EXPECT_EQ(random_.state(), 0x58E556u);
}

TEST_F(RandomGeneratorTest, FirstReseedAtMidnightInstallsZero) {
  clock_.now = {0, 0, 0, 0};  // the value 0, which no earlier reseed installed
  random_.set_state(0x123456);
  random_.ReseedFromClock();
  EXPECT_EQ(random_.state(), 0x56u);
}

// It also tells when the clock has moved on (the set loop then looks at the keyboard), whether or not the
// value changed.
TEST_F(RandomGeneratorTest, ReseedsFromTheClockOnlyWhenTheValueChanges) {
  clock_.now = {12, 0, 0, 0};
  EXPECT_TRUE(random_.ReseedFromClock()) << "first reading";
  random_.RandomFraction();
  const uint32_t after_draw = random_.state();
  EXPECT_FALSE(random_.ReseedFromClock());
  EXPECT_EQ(random_.state(), after_draw) << "clock stood still";
  clock_.now.hundredths = 1;  // within the same 1/32 second: the same value
  EXPECT_TRUE(random_.ReseedFromClock());
  EXPECT_EQ(random_.state(), after_draw) << "value unchanged";
  clock_.now.hundredths = 50;
  EXPECT_TRUE(random_.ReseedFromClock());
  EXPECT_EQ(random_.state(), (after_draw & 0xFF) + (ReseedValue(43200.5) << 8)) << "clock moved";
}

// With the clock standing still, reseeding before every set would bring back the same few dozen sets;
// the generator runs on instead.
TEST_F(RandomGeneratorTest, SetsDoNotRepeatWhileTheClockStandsStill) {
  RandomGenerator literal(clock_);
  std::set<PickSet> sets;
  std::set<PickSet> literal_sets;
  for (int set = 0; set < 100; ++set) {
    random_.ReseedFromClock();
    sets.insert(DrawSet(random_));
    literal.Reseed(TimeOfDaySeconds(clock_.now));
    literal_sets.insert(DrawSet(literal));
  }
  EXPECT_EQ(sets.size(), 100u);
  EXPECT_EQ(literal_sets.size(), 41u);
}

}  // namespace
