// The printer ports: NUMORA_LPTn read, a device path written byte by byte with overlapped writes so that
// the deadline and the break hold while the device waits, and the device's errors read into printer
// conditions.
#include "platform/windows/printer_port.h"

#include <algorithm>
#include <optional>

namespace {

// How often a wait looks at the keyboard for the break.
constexpr DWORD kBreakLookMs = 50;

// Windows error codes of a device write, as printer conditions.
PrinterCondition ConditionOf(DWORD error) {
  switch (error) {
    case ERROR_OUT_OF_PAPER: case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: return PrinterCondition::kOutOfPaper;
    case ERROR_NOT_READY: case ERROR_SEM_TIMEOUT: case ERROR_TIMEOUT: case ERROR_BUSY: return PrinterCondition::kNotReady;
    case ERROR_WRITE_FAULT: case ERROR_GEN_FAILURE: case ERROR_IO_DEVICE: case ERROR_CRC: return PrinterCondition::kWriteFault;
    case ERROR_DEVICE_NOT_CONNECTED: case ERROR_BAD_UNIT: case ERROR_DEV_NOT_EXIST: case ERROR_FILE_NOT_FOUND:
    case ERROR_DEVICE_REMOVED: case ERROR_BROKEN_PIPE: case ERROR_NO_DATA: return PrinterCondition::kNoUnit;
    // Codes not listed, such as ERROR_ACCESS_DENIED, end here; the cause that Failed keeps still
    // carries Windows' own words for them.
    default: return PrinterCondition::kOtherFailure;
  }
}

// A device opened for overlapped writes: each byte one WriteFile, waited for while the keys are watched.
class DevicePrinter final : public PrinterDevice {
 public:
  DevicePrinter(HANDLE handle, HANDLE event, std::string label) : label_(std::move(label)), handle_(handle), event_(event) {}
  ~DevicePrinter() override {
    // Close leaves INVALID_HANDLE_VALUE behind, so a closed device is not closed a second time;
    // the event is released only here.
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (event_ != nullptr) CloseHandle(event_);
  }

  PrinterCondition WriteByte(uint8_t byte, const PrinterWait& wait) override;
  PrinterCondition Close(const PrinterWait&) override {
    BOOL closed = CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed ? PrinterCondition::kWritten : Failed(GetLastError());
  }
  std::string Label() const override { return label_; }
  std::string FailureCause() const override { return cause_; }

 private:
  PrinterCondition Failed(DWORD error) {
    cause_ = label_ + ": " + SystemMessage(error);
    return ConditionOf(error);
  }
  PrinterCondition AwaitWrite(OVERLAPPED& pending, const PrinterWait& wait);

  std::string label_;
  HANDLE handle_;
  HANDLE event_;
  uint64_t position_ = 0;  // where the next byte goes when the device is a file
  // Set by Failed and cleared when the next WriteByte starts, so it stays empty after a break or a
  // deadline.
  std::string cause_;
};

PrinterCondition DevicePrinter::WriteByte(uint8_t byte, const PrinterWait& wait) {
  cause_.clear();
  // The system uses this structure and the byte until the write ends, and both live on this stack
  // frame, so AwaitWrite must not return before then.
  OVERLAPPED pending{};
  pending.hEvent = event_;
  // The 64-bit position is split in two halves: 4294967301 gives Offset 5 and OffsetHigh 1.
  pending.Offset = static_cast<DWORD>(position_);
  pending.OffsetHigh = static_cast<DWORD>(position_ >> 32);
  ResetEvent(event_);
  // A write that completes at once takes the same path as a pending one: its event is already
  // signalled, and its byte count is read in AwaitWrite.
  if (!WriteFile(handle_, &byte, 1, nullptr, &pending) && GetLastError() != ERROR_IO_PENDING) {
    return Failed(GetLastError());
  }
  return AwaitWrite(pending, wait);
}

// Waits on the write's event for the overlapped write; one that the break or the deadline ends is
// cancelled.
PrinterCondition DevicePrinter::AwaitWrite(OVERLAPPED& pending, const PrinterWait& wait) {
  PrinterCondition waited =
      WaitWatched(wait, [&](DWORD ms) { return WaitForSingleObject(event_, ms) == WAIT_OBJECT_0; });
  // This only asks for the cancel; the write may still complete or fail by itself.
  if (waited != PrinterCondition::kWritten) CancelIoEx(handle_, &pending);
  DWORD written = 0;
  // TRUE waits until the write has really ended, cancelled or not. If the byte went out despite
  // the cancel, it counts as written and the break or deadline is not reported for it.
  if (!GetOverlappedResult(handle_, &pending, &written, TRUE)) {
    DWORD error = GetLastError();
    // An abort counts as the break or deadline only when the wait ended that way; any other abort
    // is a device failure.
    if (error == ERROR_OPERATION_ABORTED && waited != PrinterCondition::kWritten) return waited;
    return Failed(error);
  }
  if (written != 1) return Failed(ERROR_WRITE_FAULT);
  ++position_;
  return PrinterCondition::kWritten;
}

// The value of an environment variable, or nothing when it is not set.
std::optional<std::string> Setting(const std::string& name) {
  std::wstring wide_name = WideFromUtf8(name);
  // With no buffer the call returns the size including the final null, the second call the length
  // without it: "COM1:" gives 6, then 5. A variable set to nothing gives 1, then 0, and so an
  // empty string rather than nullopt.
  DWORD length = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (length == 0) return std::nullopt;
  std::wstring value(length, L'\0');
  length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), length);
  value.resize(length);
  return Utf8FromWide(value);
}

// Only text is folded to lower case, so prefix must be given in lower case.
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

PrinterCondition WaitWatched(const PrinterWait& wait, const std::function<bool(DWORD)>& done_within) {
  for (;;) {
    // With 120 ms left the waits are about 50, 50 and 20 ms, then a last look with 0 before the
    // deadline is reported.
    const DWORD left = static_cast<DWORD>(std::min<long long>(wait.Left().count(), kBreakLookMs));
    // The order decides ties: a finished call wins over a break, and a break over the deadline.
    if (done_within(left)) return PrinterCondition::kWritten;
    if (wait.BreakTyped()) return PrinterCondition::kBreak;
    if (left == 0) return PrinterCondition::kDeadline;
  }
}

PrinterTarget TargetOfSetting(const std::string& value) {
  // The 4 and the 8 below are the prefix lengths: "RAW:Office" gives "Office", and "printer:"
  // alone an empty name, the default printer.
  if (StartsWithIgnoringCase(value, "raw:")) return {PrinterKind::kRawPrinter, value.substr(4)};
  if (StartsWithIgnoringCase(value, "printer:")) return {PrinterKind::kPagePrinter, value.substr(8)};
  return {PrinterKind::kDevice, value};
}

std::unique_ptr<PrinterDevice> OpenPrinterDevicePath(const std::string& path, const std::string& label,
                                                     std::string& cause) {
  // Share mode 0 keeps others from opening the device meanwhile, and OPEN_EXISTING never creates a
  // file for a mistyped path.
  HANDLE handle = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    cause = SystemMessage(GetLastError());
    return nullptr;
  }
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) {
    // The error is read before CloseHandle, which could replace it.
    cause = SystemMessage(GetLastError());
    CloseHandle(handle);
    return nullptr;
  }
  return std::make_unique<DevicePrinter>(handle, event, label);
}

std::unique_ptr<PrinterDevice> WindowsPrinterPlatform::OpenPort(int port) {
  cause_.clear();
  // Other port numbers give nullptr with an empty cause.
  if (port < 1 || port > 3) return nullptr;
  const std::string port_name = "LPT" + std::to_string(port);
  const std::string variable = "NUMORA_" + port_name;
  std::optional<std::string> value = Setting(variable);
  // A variable set to nothing still counts as set: it names a device with an empty path, not the
  // port's default.
  PrinterTarget target = value ? TargetOfSetting(*value)
                         : port == 1 ? PrinterTarget{PrinterKind::kPagePrinter, ""}
                                     : PrinterTarget{PrinterKind::kDevice, port_name + ":"};
  std::string shown = value ? (value->empty() ? "\"\"" : *value)
                            : target.kind == PrinterKind::kPagePrinter ? "the default printer" : target.name;
  const std::string label = port_name + " (" + shown + ")";
  std::string why;
  std::unique_ptr<PrinterDevice> device;
  switch (target.kind) {
    case PrinterKind::kDevice: device = OpenPrinterDevicePath(target.name, label, why); break;
    case PrinterKind::kRawPrinter: device = spooler_.OpenRaw(target.name, label, why); break;
    case PrinterKind::kPagePrinter: device = spooler_.OpenPages(target.name, label, why); break;
  }
  // For LPT2 without a setting this reads "LPT2 is LPT2: (NUMORA_LPT2 not set): " and then the
  // reason.
  if (!device) cause_ = port_name + " is " + shown + " (" + variable + (value ? "" : " not set") + "): " + why;
  return device;
}
