// The printer ports: NUMORA_LPTn read, a device path written byte by byte with overlapped writes so that
// the busy limit and the break hold while the device waits, and the device's errors read into printer
// conditions.
#include "platform/windows/printer_port.h"

#include <cstdio>
#include <optional>

#include "platform/windows/windows_text.h"

namespace {

// Turns a port number into an open printer and waits for a slow device while still noticing the
// break. OpenPort reads the port's setting, settles on a target and passes it, with a label and
// the waits, to one of three openers; the one for device paths makes a DevicePrinter. There each
// byte starts one overlapped write, and WaitWatched polls its event until the write ends, the
// break is typed or the busy limit passes. The reason for a failed open is kept by the platform,
// that for a failed write by the device.
constexpr DWORD kLookMs = 50;

// Windows error codes of a device write, as printer conditions.
PrinterCondition ConditionOf(DWORD error) {
  switch (error) {
    case ERROR_OUT_OF_PAPER: case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: return PrinterCondition::kOutOfPaper;
    case ERROR_NOT_READY: case ERROR_SEM_TIMEOUT: case ERROR_TIMEOUT: case ERROR_BUSY: return PrinterCondition::kNotReady;
    case ERROR_WRITE_FAULT: case ERROR_GEN_FAILURE: case ERROR_IO_DEVICE: case ERROR_CRC: return PrinterCondition::kWriteFault;
    case ERROR_DEVICE_NOT_CONNECTED: case ERROR_BAD_UNIT: case ERROR_DEV_NOT_EXIST: case ERROR_FILE_NOT_FOUND:
    case ERROR_DEVICE_REMOVED: case ERROR_BROKEN_PIPE: case ERROR_NO_DATA: return PrinterCondition::kNoUnit;
    default: return PrinterCondition::kOtherFailure;
  }
}

// A device opened for overlapped writes: each byte one WriteFile, waited for while the keys are watched.
class DevicePrinter final : public PrinterDevice {
 public:
  DevicePrinter(HANDLE handle, const PrinterUse& use)
      : label_(use.label), handle_(handle), waits_(use.waits), event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~DevicePrinter() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (event_ != nullptr) CloseHandle(event_);
  }

  PrinterCondition WriteByte(uint8_t byte) override;
  PrinterCondition Close() override {
    // The handle is marked invalid even when closing fails, so the destructor does not close it a
    // second time.
    BOOL closed = CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed ? PrinterCondition::kWritten : Failed(GetLastError());
  }
  std::string FailureCause() const override { return cause_; }

 private:
  PrinterCondition Failed(DWORD error) {
    cause_ = label_ + ": " + SystemMessage(error);
    return ConditionOf(error);
  }
  PrinterCondition AwaitWrite(OVERLAPPED& pending);

  std::string label_;
  HANDLE handle_;
  PrinterWaits waits_;
  // Manual-reset and shared by all writes of this device, so only one write may be under way at a
  // time.
  HANDLE event_;
  uint64_t position_ = 0;  // where the next byte goes when the device is a file
  std::string cause_;
};

PrinterCondition DevicePrinter::WriteByte(uint8_t byte) {
  OVERLAPPED pending{};
  pending.hEvent = event_;
  // The 64-bit position is split in two halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
  pending.Offset = static_cast<DWORD>(position_);
  pending.OffsetHigh = static_cast<DWORD>(position_ >> 32);
  ResetEvent(event_);
  // ERROR_IO_PENDING means the write has started, not failed. A write that completes at once takes
  // the same way through AwaitWrite, which fetches its count.
  if (!WriteFile(handle_, &byte, 1, nullptr, &pending) && GetLastError() != ERROR_IO_PENDING) {
    return Failed(GetLastError());
  }
  return AwaitWrite(pending);
}

// Waits for an overlapped write; one that the break or the busy limit ends is cancelled.
PrinterCondition DevicePrinter::AwaitWrite(OVERLAPPED& pending) {
  PrinterCondition waited = WaitWatched(waits_, [&] { return WaitForSingleObject(event_, 0) == WAIT_OBJECT_0; });
  // Cancelling only asks for the end of the write; the system may still be using pending and the
  // byte, both on WriteByte's stack.
  if (waited != PrinterCondition::kWritten) CancelIoEx(handle_, &pending);
  DWORD written = 0;
  // TRUE blocks until the write has really ended, so WriteByte cannot return too early. A write
  // that completed before the cancel took hold succeeds here and counts as written, even after a
  // break.
  if (!GetOverlappedResult(handle_, &pending, &written, TRUE)) {
    DWORD error = GetLastError();
    // An abort counts as a break or busy printer only if this wait asked for it; otherwise it is
    // reported as a device error.
    if (error == ERROR_OPERATION_ABORTED && waited != PrinterCondition::kWritten) {
      if (waited == PrinterCondition::kNotReady) cause_ = label_ + ": the printer took nothing for " + LimitText(waits_.busy_limit);
      return waited;
    }
    return Failed(error);
  }
  if (written != 1) return Failed(ERROR_WRITE_FAULT);
  ++position_;
  return PrinterCondition::kWritten;
}

// The value of an environment variable, or nothing when it is not set.
std::optional<std::string> Setting(const std::string& name) {
  std::wstring wide_name = WideFromUtf8(name);
  // With no buffer the length includes the closing null, so a variable set to nothing gives 1 and
  // stays distinct from an unset one, which gives 0. For "raw:x" this call gives 6 and the next 5,
  // hence the resize.
  DWORD length = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (length == 0) return std::nullopt;
  std::wstring value(length, L'\0');
  length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), length);
  value.resize(length);
  return Utf8FromWide(value);
}

// Only text is lowered, so prefix must be given in lower case.
bool StartsWithIgnoringCase(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string LimitText(std::chrono::milliseconds limit) {
  char text[32];
  // %g drops trailing zeros: 1500 ms reads "1.5 seconds".
  std::snprintf(text, sizeof text, "%g seconds", static_cast<double>(limit.count()) / 1000.0);
  return text;
}

PrinterCondition WaitWatched(const PrinterWaits& waits, const std::function<bool()>& done) {
  const auto start = std::chrono::steady_clock::now();
  // done() is asked first, so work already finished counts as written even with a limit of zero or
  // a break waiting.
  while (!done()) {
    if (waits.watch != nullptr && waits.watch->Watching() && waits.watch->BreakTyped()) return PrinterCondition::kBreak;
    if (std::chrono::steady_clock::now() - start >= waits.busy_limit) return PrinterCondition::kNotReady;
    Sleep(kLookMs);
  }
  return PrinterCondition::kWritten;
}

PrinterTarget TargetOfSetting(const std::string& value) {
  // Only the prefix ignores case; the name is kept as typed, so "RAW:Office" gives "Office".
  if (StartsWithIgnoringCase(value, "raw:")) return {PrinterKind::kRawPrinter, value.substr(4)};
  if (StartsWithIgnoringCase(value, "printer:")) return {PrinterKind::kPagePrinter, value.substr(8)};
  return {PrinterKind::kDevice, value};
}

std::unique_ptr<PrinterDevice> OpenPrinterDevicePath(const std::string& path, const PrinterUse& use,
                                                     std::string& cause) {
  // Share mode 0 keeps others from opening the device meanwhile, and OPEN_EXISTING keeps a
  // mistyped path from creating a file.
  HANDLE handle = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    cause = SystemMessage(GetLastError());
    return nullptr;
  }
  return std::make_unique<DevicePrinter>(handle, use);
}

std::unique_ptr<PrinterDevice> WindowsPrinterPlatform::OpenPort(int port) {
  cause_.clear();
  if (port < 1 || port > 3) return nullptr;
  const std::string port_name = "LPT" + std::to_string(port);
  const std::string variable = "NUMORA_" + port_name;
  std::optional<std::string> value = Setting(variable);
  // A set but empty variable does not fall back to the default: it becomes a device with an empty
  // path, shown as "" in the causes.
  PrinterTarget target = value ? TargetOfSetting(*value)
                         : port == 1 ? PrinterTarget{PrinterKind::kPagePrinter, ""}
                                     : PrinterTarget{PrinterKind::kDevice, port_name + ":"};
  std::string shown = value ? (value->empty() ? "\"\"" : *value)
                            : target.kind == PrinterKind::kPagePrinter ? "the default printer" : target.name;
  PrinterUse use{port_name + " (" + shown + ")", waits_};
  std::string why;
  std::unique_ptr<PrinterDevice> device;
  switch (target.kind) {
    case PrinterKind::kDevice: device = OpenPrinterDevicePath(target.name, use, why); break;
    case PrinterKind::kRawPrinter: device = OpenRawPrinter(target.name, use, why); break;
    case PrinterKind::kPagePrinter: device = OpenPagePrinter(target.name, use, why); break;
  }
  // The openers give the bare reason and the port is named here, as in "LPT2 is LPT2: (NUMORA_LPT2
  // not set): " and the reason.
  if (!device) cause_ = port_name + " is " + shown + " (" + variable + (value ? "" : " not set") + "): " + why;
  return device;
}
