// Device failures: a failure that the operating system reports in the middle of a transfer with a disk or
// a device becomes a run-time error at once, never retried.
#pragma once

#include "errors/run_time_error.h"

enum class DeviceCondition : uint8_t {
  kSharingViolation,
  kWriteProtected,
  kNoUnit,
  kOutOfPaper,
  kWriteFault,
  kNotReady,
  kUnrecognisedMedium,
  kOther,
};

enum class DeviceKind : uint8_t { kDisk, kCharacterDevice };

// The error of a condition met on a device of that kind: the first matching row of the table.
ErrorNumber DeviceFailureError(DeviceCondition condition, DeviceKind kind);

// Raises the error of the condition; the transfer is abandoned.
[[noreturn]] void ClassifyDeviceFailure(DeviceCondition condition, DeviceKind kind);
