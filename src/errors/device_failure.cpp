// The table of device failures and the errors they raise.
#include "errors/device_failure.h"

// Turns what went wrong and the kind of device into one error number, which ClassifyDeviceFailure
// then raises by throwing. Conditions that return nothing inside the switch fall through to the
// device I/O error after it.
ErrorNumber DeviceFailureError(DeviceCondition condition, DeviceKind kind) {
  switch (condition) {
    case DeviceCondition::kSharingViolation:
    case DeviceCondition::kWriteProtected: return kPermissionDenied;
    case DeviceCondition::kNoUnit: return kDeviceUnavailable;
    case DeviceCondition::kOutOfPaper: return kOutOfPaper;
    case DeviceCondition::kWriteFault: return kDeviceFault;
    case DeviceCondition::kNotReady: return kind == DeviceKind::kDisk ? kDiskNotReady : kDeviceTimeout;
    case DeviceCondition::kUnrecognisedMedium:
      if (kind == DeviceKind::kDisk) return kDiskMediaError;
      // An unrecognised medium on a character device leaves the switch here and becomes error 57.
      break;
    case DeviceCondition::kOther: break;
  }
  return kDeviceIoError;
}

void ClassifyDeviceFailure(DeviceCondition condition, DeviceKind kind) {
  RaiseError(DeviceFailureError(condition, kind));
}
