// Standard output in blocks over the system's stream, and the rule for a stream that is lost.
#include "console/standard_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/run_time_error.h"

namespace {

// A stream that keeps each piece written, and fails every write once told to.
class FakeStream : public OutputStream {
 public:
  bool WriteAll(std::string_view bytes, std::string& cause) override {
    ++calls;
    if (failing) {
      cause = "Broken pipe";
      return false;
    }
    pieces.emplace_back(bytes);
    return true;
  }
  std::vector<std::string> pieces;
  int calls = 0;
  bool failing = false;
};

TEST(BlockStandardOutput, KeepsTheBytesAndWritesThemInBlocks) {
  FakeStream stream;
  BlockStandardOutput out(stream);
  out.Write("ab");
  out.Write("cd");
  EXPECT_TRUE(stream.pieces.empty());
  out.Flush();
  EXPECT_EQ(stream.pieces, (std::vector<std::string>{"abcd"}));
  out.Flush();  // nothing kept: nothing written
  EXPECT_EQ(stream.calls, 1);

  // A full block goes out without waiting for the flush.
  out.Write(std::string(64 * 1024, 'x'));
  ASSERT_EQ(stream.pieces.size(), 2u);
  EXPECT_EQ(stream.pieces[1].size(), 64u * 1024);
}

TEST(BlockStandardOutput, TheFirstFailureRaisesDeviceIoErrorAndLaterOutputIsDropped) {
  FakeStream stream;
  BlockStandardOutput out(stream);
  stream.failing = true;
  out.Write("lost");
  try {
    out.Flush();
    ADD_FAILURE() << "nothing raised";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.key(), (ErrorKey{kErrorGroup, kDeviceIoError}));
  }
  EXPECT_EQ(out.FailureCause(), "Broken pipe");
  out.Write("more");
  EXPECT_NO_THROW(out.Flush());
  EXPECT_EQ(stream.calls, 1);
}

}  // namespace
