// The device failure table: which error each condition raises on a disk and on a character device.
#include "errors/device_failure.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* name;
  DeviceCondition condition;
  DeviceKind kind;
  ErrorNumber expected;
};

// kNotReady and kUnrecognisedMedium have two rows each because the kind of device decides their
// error: a printer that is not ready is kDeviceTimeout, a disk kDiskNotReady. A new condition
// whose error depends on the kind needs both rows too.
constexpr Case kCases[] = {
    {"sharing violation", DeviceCondition::kSharingViolation, DeviceKind::kDisk, kPermissionDenied},
    {"write-protected medium", DeviceCondition::kWriteProtected, DeviceKind::kDisk, kPermissionDenied},
    {"no such unit", DeviceCondition::kNoUnit, DeviceKind::kCharacterDevice, kDeviceUnavailable},
    {"out of paper", DeviceCondition::kOutOfPaper, DeviceKind::kCharacterDevice, kOutOfPaper},
    {"write fault", DeviceCondition::kWriteFault, DeviceKind::kCharacterDevice, kDeviceFault},
    {"printer not ready", DeviceCondition::kNotReady, DeviceKind::kCharacterDevice, kDeviceTimeout},
    {"disk not ready", DeviceCondition::kNotReady, DeviceKind::kDisk, kDiskNotReady},
    {"unreadable disk", DeviceCondition::kUnrecognisedMedium, DeviceKind::kDisk, kDiskMediaError},
    {"unrecognised medium on a printer", DeviceCondition::kUnrecognisedMedium, DeviceKind::kCharacterDevice,
     kDeviceIoError},
    {"anything else", DeviceCondition::kOther, DeviceKind::kDisk, kDeviceIoError},
};

TEST(DeviceFailure, EachConditionRaisesTheErrorOfItsRow) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The lookup and the function that raises are checked against the same row, so the two can't
    // drift apart.
    EXPECT_EQ(DeviceFailureError(c.condition, c.kind), c.expected);
    try {
      ClassifyDeviceFailure(c.condition, c.kind);
      // Reached only when ClassifyDeviceFailure returns; without it a call that raised nothing
      // would pass unnoticed.
      ADD_FAILURE() << "nothing raised";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.key(), (ErrorKey{kErrorGroup, c.expected}));
    }
  }
}

}  // namespace
