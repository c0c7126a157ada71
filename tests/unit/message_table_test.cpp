// Tests of the message table: the texts of the errors the program raises, the report pieces, the
// start-up failures, and the text shown for a key the table does not hold.
#include "errors/message_table.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct Case {
  ErrorKey key;
  std::string_view text;
};

TEST(MessageText, HoldsTheTextOfEveryKeyTheProgramUses) {
  const Case kCases[] = {
      // Errors the program's operations raise.
      {{kErrorGroup, 5}, "Illegal function call"},
      {{kErrorGroup, 6}, "Overflow"},
      {{kErrorGroup, 7}, "Out of memory"},
      {{kErrorGroup, 11}, "Division by zero"},
      {{kErrorGroup, 13}, "Type mismatch"},
      {{kErrorGroup, 14}, "Out of string space"},
      {{kErrorGroup, 24}, "Device timeout"},
      {{kErrorGroup, 25}, "Device fault"},
      {{kErrorGroup, 27}, "Out of paper"},
      {{kErrorGroup, 52}, "Bad file name or number"},
      {{kErrorGroup, 53}, "File not found"},
      {{kErrorGroup, 54}, "Bad file mode"},
      {{kErrorGroup, 55}, "File already open"},
      {{kErrorGroup, 57}, "Device I/O error"},
      {{kErrorGroup, 61}, "Disk full"},
      {{kErrorGroup, 62}, "Input past end of file"},
      {{kErrorGroup, 64}, "Bad file name"},
      {{kErrorGroup, 67}, "Too many files"},
      {{kErrorGroup, 68}, "Device unavailable"},
      {{kErrorGroup, 70}, "Permission denied"},
      {{kErrorGroup, 71}, "Disk not ready"},
      {{kErrorGroup, 72}, "Disk-media error"},
      {{kErrorGroup, 75}, "Path/File access error"},
      {{kErrorGroup, 76}, "Path not found"},
      {{kErrorGroup, 255}, "Unprintable error"},
      // Pieces of reports and prompts.
      {kRedoFromStart, "Redo from start"},
      {kHitAnyKey, "Hit any key to return to system"},
      {kInPiece, " in "},
      {kModulePiece, "module "},
      {kAtAddressPiece, " at address "},
      {kBreakPiece, "*Break*"},
      // Start-up failures and the start-up layer.
      {{kStartupGroup, 0}, "Requires DOS 2.10 or later"},
      {{kStartupGroup, 1}, "Error during run-time initialization"},
      {{kStartupGroup, 2}, "Out of memory"},
      {{kStartupLayerGroup, 0}, "R6000\r\n- stack overflow\r\n"},
      {{kStartupLayerGroup, 255}, "\r\nrun-time error "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MessageText(c.key), c.text);
  }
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
