// Run-time errors: the one error type, the keys of the message table and the place of a failing call.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

// A message table key: a group and a number within it.
struct ErrorKey {
  uint8_t group = 0;
  uint8_t number = 0;
  bool operator==(const ErrorKey&) const = default;
};

// Groups of the message table.
constexpr uint8_t kErrorGroup = 0x10;         // error messages by error number
constexpr uint8_t kPieceGroup = 0x80;         // pieces of reports and prompts
constexpr uint8_t kStartupGroup = 0x98;       // start-up failures
constexpr uint8_t kStartupLayerGroup = 0x9A;  // the start-up layer's own message

// The error numbers the program's operations raise.
enum ErrorNumber : uint8_t {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  kUnprintableError = 255,
};

// Pieces of group 80.
constexpr ErrorKey kRedoFromStart{kPieceGroup, 0};
constexpr ErrorKey kHitAnyKey{kPieceGroup, 7};
constexpr ErrorKey kInPiece{kPieceGroup, 8};
constexpr ErrorKey kModulePiece{kPieceGroup, 11};
constexpr ErrorKey kAtAddressPiece{kPieceGroup, 12};
constexpr ErrorKey kBreakPiece{kPieceGroup, 13};

// Where an operation was called from, taken as a default argument at the caller: the file and line.
// (The compilers' own builtins, so that every supported compiler has it.)
class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE()) noexcept {
    return SourceLocation(file, line);
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr unsigned line() const noexcept { return line_; }

 private:
  constexpr SourceLocation(const char* file, unsigned line) : file_(file), line_(line) {}
  const char* file_;
  unsigned line_;
};

// The place of a failing call: two 16-bit groups shown as XXXX:XXXX.
struct CallSite {
  uint16_t segment = 0;
  uint16_t offset = 0;
  bool operator==(const CallSite&) const = default;
};

// The one error type: carries the key and the place of the failing call, and, where the failure has
// a cause on this machine that the report cannot name, that cause in plain words (one or more lines,
// without the "numora: " in front and without line ends at the end), for standard error.
class RunTimeError : public std::exception {
 public:
  RunTimeError(ErrorKey key, CallSite place, std::string cause = {})
      : key_(key), place_(place), cause_(std::move(cause)) {}
  ErrorKey key() const { return key_; }
  CallSite place() const { return place_; }
  const std::string& cause() const { return cause_; }
  bool IsBreak() const { return key_ == kBreakPiece; }
  const char* what() const noexcept override { return "run-time error"; }

 private:
  ErrorKey key_;
  CallSite place_;
  std::string cause_;
};

// Raises the error of the given key (or error number, group 10) at the last noted call site.
[[noreturn]] void RaiseError(ErrorKey key);
[[noreturn]] void RaiseError(ErrorNumber number);
// The same, with the cause in plain words that standard error shows after the terminal is given back.
[[noreturn]] void RaiseError(ErrorNumber number, std::string cause);

// Notes the call site of an operation that the quick-pick logic calls; a later RaiseError reports it.
// Every operation the quick-pick stages call takes `SourceLocation where = SourceLocation::current()`
// and passes it here first.
void NoteCallSite(const SourceLocation& where);

// The call site noted last, as the report shows it.
CallSite LastCallSite();
