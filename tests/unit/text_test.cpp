// Tests of the text operations: upper-casing by codes and one-character texts from a code.
#include "console/text.h"

#include <gtest/gtest.h>

#include "errors/run_time_error.h"

namespace {

// Every code 0..255 once, in order.
Text AllCodes() {
  Text codes;
  // The counter is an int because an 8-bit one would wrap before reaching 256 and the loop would
  // not end.
  for (int code = 0; code < 256; ++code) codes.push_back(static_cast<char>(code));
  return codes;
}

TEST(UpperCase, ChangesExactlyTheCodesOfATo_z) {
  const Text upper = UpperCase(AllCodes());
  ASSERT_EQ(upper.size(), 256u);
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    // For example 97 becomes 65, while 96 and 123, just outside the range, stay as they are.
    const int expected = code >= 97 && code <= 122 ? code - 32 : code;
    // Where char is signed, code 200 would read as -56 without the cast.
    EXPECT_EQ(static_cast<unsigned char>(upper[code]), expected);
  }
}

TEST(UpperCase, KeepsLengthAndLeavesTheSourceAlone) {
  const Text answer = "y";
  EXPECT_EQ(UpperCase(answer), "Y");
  EXPECT_EQ(answer, "y");
  EXPECT_EQ(UpperCase(""), "");
  // The explicit length keeps the zero byte and what follows; a plain literal would end at it.
  EXPECT_EQ(UpperCase(Text("a\0b", 3)), Text("A\0B", 3));
}

TEST(CharFromCode, GivesOneCharacterForCodes0To255) {
  const int16_t kCodes[] = {0, 12, 65, 127, 128, 255};
  for (int16_t code : kCodes) {
    SCOPED_TRACE(code);
    const Text text = CharFromCode(code);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(static_cast<unsigned char>(text[0]), code);
  }
}

TEST(CharFromCode, RaisesIllegalFunctionCallOutside0To255) {
  // Cut to 8 bits, -1 would become 255 and 256 would become 0, so the range must be checked before
  // narrowing.
  const int16_t kCodes[] = {-1, 256, -32768, 32767};
  for (int16_t code : kCodes) {
    SCOPED_TRACE(code);
    try {
      CharFromCode(code);
      ADD_FAILURE() << "no error raised";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.key(), (ErrorKey{kErrorGroup, kIllegalFunctionCall}));
    }
  }
}

}  // namespace
