// Redirected standard input as keys: blocks handed out a byte at a time, the end, a wait cut short.
#include "platform/byte_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

namespace {

// Gives the reads it is told, in order; a read beyond them is the end.
class ScriptedKeys : public ByteKeys {
 public:
  struct Step {
    BlockRead::Outcome outcome;
    std::string bytes;
  };
  explicit ScriptedKeys(std::deque<Step> steps) : steps_(std::move(steps)) {}
  int reads = 0;

 protected:
  BlockRead ReadBlock(char* data, size_t size, bool) override {
    ++reads;
    if (steps_.empty()) return {BlockRead::kEnded};
    Step step = steps_.front();
    steps_.pop_front();
    if (step.outcome != BlockRead::kGot) return {step.outcome};
    EXPECT_LE(step.bytes.size(), size);
    std::memcpy(data, step.bytes.data(), step.bytes.size());
    return {BlockRead::kGot, step.bytes.size()};
  }

 private:
  std::deque<Step> steps_;
};

TEST(ByteKeys, EachByteIsTheKeyOfItsCodeUntilTheEnd) {
  ScriptedKeys keys({{BlockRead::kGot, "a\r"}, {BlockRead::kNothing, ""}, {BlockRead::kGot, "\xe9"}});
  EXPECT_TRUE(keys.KeyWaiting());
  EXPECT_EQ(keys.ReadKey(), CharacterKey('a'));
  EXPECT_EQ(keys.ReadKey(), CharacterKey('\r'));
  EXPECT_EQ(keys.reads, 1);  // one block for both
  // A wait cut short by the end asked for; the input goes on afterwards.
  EXPECT_EQ(keys.ReadKey(), (Key{KeyName::kEndAsked, 0}));
  EXPECT_EQ(keys.ReadKey(), CharacterKey(0xe9));
  // The end, and it stays the end without another read.
  EXPECT_EQ(keys.ReadKey(), (Key{KeyName::kEndOfInput, 0}));
  EXPECT_TRUE(keys.KeyWaiting());  // the end is there to be read
  EXPECT_EQ(keys.ReadKey(), (Key{KeyName::kEndOfInput, 0}));
  EXPECT_EQ(keys.reads, 4);
}

TEST(ByteKeys, NothingComeYetIsNoKeyWaiting) {
  ScriptedKeys keys({{BlockRead::kNothing, ""}, {BlockRead::kGot, "x"}});
  EXPECT_FALSE(keys.KeyWaiting());
  EXPECT_TRUE(keys.KeyWaiting());
  EXPECT_EQ(keys.ReadKey(), CharacterKey('x'));
}

}  // namespace
