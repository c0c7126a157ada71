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
// An end asked for from outside the program, which ends it at once without a report; the number is the
// exit status the program ends with.
constexpr uint8_t kOutsideEndGroup = 0x9C;

// "Error during run-time initialization": the console could not be set up.
constexpr ErrorKey kInitializationFailed{kStartupGroup, 1};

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

// Where an operation was called from, taken as a default argument at the caller: the file and line
// (see CallScope).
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
  bool IsOutsideEnd() const { return key_.group == kOutsideEndGroup; }
  const char* what() const noexcept override { return "run-time error"; }

 private:
  ErrorKey key_;
  CallSite place_;
  std::string cause_;
};

// The call site of the operation in progress. Every operation that the quick-pick logic calls takes
// `SourceLocation where = SourceLocation::current()` as its last parameter and opens its body with a
// CallScope on it; the scope is the parameter's only use, so an operation without its scope leaves
// `where` unused and does not build (-Wextra with -Werror):
//   void Screen::ClearScreen(SourceLocation where) { const CallScope call(where); ... }
// A failure raised while the operation runs, at any depth, reports that call. The site is not cleared
// when the operation returns (that store costs the set loop its inlined print statements): the few
// failures raised between operations (the last refresh at the end, running out of memory in a stage)
// report the operation right before them.
class CallScope {
 public:
  explicit CallScope(const SourceLocation& where) noexcept {
    active_file_ = where.file_name();
    active_line_ = where.line();
  }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

  // The place of the operation in progress (or the last one) as the report shows it; 0000:0000 before
  // the first.
  static CallSite Current();

 private:
  // Only the source place is kept on each call; it becomes the two groups when an error is raised.
  static inline const char* active_file_ = nullptr;
  static inline unsigned active_line_ = 0;
};

// The place a call from where shows in the report.
CallSite CallSiteOf(const SourceLocation& where);

// Raises the error of the given key (or error number, group 10) at the call site of the operation in
// progress.
[[noreturn]] void RaiseError(ErrorKey key);
[[noreturn]] void RaiseError(ErrorNumber number);
// The same, with the cause in plain words that standard error shows after the terminal is given back.
[[noreturn]] void RaiseError(ErrorNumber number, std::string cause);
[[noreturn]] void RaiseError(ErrorKey key, std::string cause);
