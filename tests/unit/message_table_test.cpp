// Tests of the message table: every error the program raises has a text of its own, a few rows as they stand,
// and the text shown for a key the table does not hold.
#include "errors/message_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <string_view>

namespace {

// The error numbers the program's operations raise, by their names.
constexpr ErrorNumber kRaised[] = {
    kIllegalFunctionCall, kOverflow,           kOutOfMemory,       kDivisionByZero,   kTypeMismatch,
    kOutOfStringSpace,    kDeviceTimeout,      kDeviceFault,       kOutOfPaper,       kBadFileNameOrNumber,
    kFileNotFound,        kBadFileMode,        kFileAlreadyOpen,   kDeviceIoError,    kDiskFull,
    kInputPastEndOfFile,  kBadFileName,        kTooManyFiles,      kDeviceUnavailable, kPermissionDenied,
    kDiskNotReady,        kDiskMediaError,     kPathFileAccessError, kPathNotFound,
};

// Every error the program raises has a text of its own: a line of words that starts with a capital, with no
// line end and no blank at either end, and no two errors share one.
TEST(MessageText, EveryRaisedErrorHasATextOfItsOwn) {
  std::set<std::string_view> texts;
  for (ErrorNumber number : kRaised) {
    std::string_view text = MessageText({kErrorGroup, number});
    SCOPED_TRACE(testing::Message() << int{number} << " " << text);
    EXPECT_NE(text, MessageText({kErrorGroup, kUnprintableError}));
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(text.front())));
    EXPECT_NE(text.front(), ' ');
    EXPECT_NE(text.back(), ' ');
    EXPECT_EQ(text.find_first_of("\r\n"), std::string_view::npos);
    EXPECT_TRUE(texts.insert(text).second) << "text shared with another error";
  }
  for (uint8_t number = 0; number <= 2; ++number) {
    SCOPED_TRACE(int{number});
    EXPECT_NE(MessageText({kStartupGroup, number}), "Unprintable error") << "start-up failure";
  }
}

// A few rows as they stand, and the report pieces that join into " in module ... at address ".
TEST(MessageText, HoldsTheseRowsAsTheyStand) {
  struct Case {
    ErrorKey key;
    std::string_view text;
  };
  const Case kCases[] = {
      {{kErrorGroup, kOverflow}, "Overflow"},
      {{kErrorGroup, kPathFileAccessError}, "Path/File access error"},
      {{kErrorGroup, kInputPastEndOfFile}, "Input past end of file"},
      {{kErrorGroup, kUnprintableError}, "Unprintable error"},
      {kRedoFromStart, "Redo from start"},
      {kHitAnyKey, "Hit any key to return to system"},
      {kBreakPiece, "*Break*"},
      {{kStartupGroup, 1}, "Error during run-time initialization"},
      {{kStartupLayerGroup, 0}, "R6000\r\n- stack overflow\r\n"},
      {{kStartupLayerGroup, 255}, "\r\nrun-time error "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MessageText(c.key), c.text);
  }
  std::string report = std::string(MessageText({kErrorGroup, kDeviceTimeout})) + std::string(MessageText(kInPiece)) +
                       std::string(MessageText(kModulePiece)) + "KEMBRIX " + std::string(MessageText(kAtAddressPiece));
  EXPECT_EQ(report, "Device timeout in module KEMBRIX  at address ");
}

TEST(MessageText, GivesUnprintableErrorForAKeyNotInTheTable) {
  const ErrorKey kMissing[] = {
      {kErrorGroup, 0},   {kErrorGroup, 1},    {kErrorGroup, 8}, {kErrorGroup, 254},
      {kPieceGroup, 1},   {kStartupGroup, 3},  {0x11, 6},        {0, 0},
  };
  for (const ErrorKey& key : kMissing) {
    SCOPED_TRACE(testing::Message() << std::hex << int{key.group} << ":" << int{key.number});
    EXPECT_EQ(MessageText(key), "Unprintable error");
  }
}

}  // namespace
