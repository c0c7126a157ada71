// The printer ports: how a port is opened, which bytes reach the printer for each character and line end
// of a print statement on the raw and the translating route, the shared PrinterColumn, and the failures.
#include "devices/printer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "devices/channels.h"
#include "errors/device_failure.h"
#include "errors/run_time_error.h"
#include "platform/printer_devices.h"

namespace {

constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kFormFeed = 12;
constexpr int kStartWidth = 80;
constexpr int kNoWidthLimit = 255;

// The device condition of a printer's failed write or close.
DeviceCondition ConditionOf(PrinterCondition condition) {
  switch (condition) {
    case PrinterCondition::kOutOfPaper: return DeviceCondition::kOutOfPaper;
    case PrinterCondition::kNotReady: return DeviceCondition::kNotReady;
    case PrinterCondition::kWriteFault: return DeviceCondition::kWriteFault;
    case PrinterCondition::kNoUnit: return DeviceCondition::kNoUnit;
    case PrinterCondition::kDeadline: return DeviceCondition::kNotReady;
    case PrinterCondition::kWritten:
    case PrinterCondition::kProgress:
    case PrinterCondition::kOtherFailure:
    case PrinterCondition::kBreak: break;
  }
  return DeviceCondition::kOther;
}

// How long a printer may make no progress (take no byte, or a print job not be taken) before it counts as
// not ready: "Device timeout". Every wait of every system gets its deadline from here.
constexpr std::chrono::milliseconds kPrinterBusyLimit{30000};

// The waits of every port: each call on a printer may take the busy limit, watching for the break.
struct PrinterWaitRule {
  std::chrono::milliseconds busy_limit;
  BreakWatch* watch;
};

// A span of time as the causes name it ("30 seconds").
std::string DurationText(std::chrono::milliseconds span) {
  char text[32];
  std::snprintf(text, sizeof text, "%g seconds", static_cast<double>(span.count()) / 1000.0);
  return text;
}

// The cause of a failed write or close: what the device told; after the deadline passed, first that the
// printer made no progress for the busy limit, then what the system tells of the job left behind.
std::string CauseOf(PrinterCondition condition, const PrinterDevice& device, std::chrono::milliseconds busy_limit) {
  std::string told = device.FailureCause();
  if (condition != PrinterCondition::kDeadline) return told;
  std::string label = device.Label();
  std::string cause = (label.empty() ? "" : label + ": ") + "no progress for " + DurationText(busy_limit);
  return told.empty() ? cause : cause + "\n" + told;
}

// Raises what a failed write or close of a printer means: the break, or the error of its condition
// with its cause.
[[noreturn]] void RaisePrinterFailure(PrinterCondition condition, std::string cause) {
  if (condition == PrinterCondition::kBreak) RaiseError(kBreakPiece);
  RaiseError(DeviceFailureError(ConditionOf(condition), DeviceKind::kCharacterDevice), std::move(cause));
}

// True for the keys that break the program: Ctrl-C and Ctrl-Break.
bool IsBreakKey(const Key& key) { return key == CharacterKey(3) || key.name == KeyName::kBreak; }

}  // namespace

// One printer port: its width, PrinterColumn and last-was-carriage-return flag for the whole run, and
// its one platform descriptor from the first open until the close of everything.
class PrinterPort {
 public:
  PrinterPort(PrinterPlatform& platform, int number, const PrinterWaitRule& rule)
      : platform_(platform), number_(number), rule_(rule) {}

  // Opens the port's descriptor unless it is open already; kDeviceUnavailable when the port cannot be
  // opened.
  void Open() {
    if (device_) return;
    device_ = platform_.OpenPort(number_);
    if (!device_) RaiseError(kDeviceUnavailable, platform_.OpenFailureCause());
  }

  // Releases the descriptor, which ends a spooler's job; the next byte opens the port again. A job that
  // was not taken is raised once the port is released. Line ends still held back are not sent.
  void Release() {
    if (!device_) return;
    ForgetHeldLineEnds();
    std::unique_ptr<PrinterDevice> device = std::move(device_);
    PrinterCondition condition;
    do {
      condition = device->Close(NextWait());  // each step of progress gives the job the busy limit again
    } while (condition == PrinterCondition::kProgress);
    if (condition != PrinterCondition::kWritten) RaisePrinterFailure(condition, CauseOf(condition, *device, rule_.busy_limit));
  }

  // Sends a byte as it is and moves the column for it (the RawOption route).
  void RawSend(uint8_t byte) {
    Send(byte);
    MoveColumn(byte);
  }

  // Sends a byte by the translating route: a carriage return brings its line feed, and the line feed of
  // a line end right behind such a carriage return is dropped.
  void TranslatingSend(uint8_t byte, bool line_end_feed) {
    MoveColumn(byte);
    if (!(line_end_feed && last_was_carriage_return_)) Send(byte);
    last_was_carriage_return_ = byte == kCarriageReturn;
    if (last_was_carriage_return_) Send(kLineFeed);
  }

  int column() const { return column_; }
  int width() const { return width_; }

 private:
  // Sends a byte to the device. On a device that prints as pages the line ends right after a form feed
  // are held back until a byte shows that the job goes on; the job's end drops them.
  void Send(uint8_t byte) {
    Open();
    if (device_->PrintsAsPages()) {
      if (after_form_feed_ && (byte == kCarriageReturn || byte == kLineFeed)) {
        held_line_ends_.push_back(static_cast<char>(byte));
        return;
      }
      after_form_feed_ = byte == kFormFeed;
      for (char held : std::exchange(held_line_ends_, {})) Write(static_cast<uint8_t>(held));
    }
    Write(byte);
  }

  // One platform write of one byte; a failure becomes the error of its condition. The port is given
  // up first, so that the close of everything after it waits for nothing more on this port.
  void Write(uint8_t byte) {
    PrinterCondition condition = device_->WriteByte(byte, NextWait());
    if (condition != PrinterCondition::kWritten) {
      std::string cause = CauseOf(condition, *device_, rule_.busy_limit);
      ForgetHeldLineEnds();
      device_.reset();
      RaisePrinterFailure(condition, std::move(cause));
    }
  }

  // The wait of one call on the device: the busy limit from now, the break watched meanwhile.
  PrinterWait NextWait() const {
    return PrinterWait{std::chrono::steady_clock::now() + rule_.busy_limit, rule_.watch};
  }

  void ForgetHeldLineEnds() {
    held_line_ends_.clear();
    after_form_feed_ = false;
  }

  // Moves the 8-bit column for a byte sent to the port.
  void MoveColumn(uint8_t byte) {
    if (byte >= 32) {
      ++column_;
    } else if (byte == kCarriageReturn) {
      column_ = 0;
    } else if (byte == kBackspace && column_ > 0) {
      --column_;
    }
  }

  PrinterPlatform& platform_;
  int number_;
  const PrinterWaitRule& rule_;
  int width_ = kStartWidth;
  uint8_t column_ = 0;
  bool last_was_carriage_return_ = false;
  std::unique_ptr<PrinterDevice> device_;
  // The job's last byte sent so far is a form feed, and the line ends behind it, not sent yet.
  bool after_form_feed_ = false;
  std::string held_line_ends_;
};

namespace {

// Puts a character by the translating route, ending the line after a character that fills the width.
void TranslatingPutChar(PrinterPort& port, uint8_t code, int width) {
  port.TranslatingSend(code, false);
  if (code >= 32 && width != kNoWidthLimit && port.column() >= width) {
    port.TranslatingSend(kCarriageReturn, false);
  }
}

// The PrinterTarget of the printer statement: LPT1 by the translating route, opened by its first byte.
class PrinterTargetRecord : public PrintTarget {
 public:
  explicit PrinterTargetRecord(PrinterPort& port) : port_(port) {}

  void PutChar(uint8_t code) override {
    OpenIfClosed();
    TranslatingPutChar(port_, code, port_.width());
  }
  void PutLineEnd() override {
    PutChar(kCarriageReturn);
    OpenIfClosed();
    port_.TranslatingSend(kLineFeed, true);
  }
  int Column() override { return port_.column(); }
  int Width() override { return port_.width(); }

  // Closes the PrinterTarget (the port's descriptor is released by the close of everything).
  void Close() { open_ = false; }

 private:
  void OpenIfClosed() {
    if (open_) return;
    port_.Open();
    open_ = true;
  }

  PrinterPort& port_;
  bool open_ = false;
};

}  // namespace

struct PrinterPorts::State {
  State(PrinterPlatform& platform, BreakWatch* watch)
      : rule{kPrinterBusyLimit, watch},
        ports{PrinterPort(platform, 1, rule), PrinterPort(platform, 2, rule), PrinterPort(platform, 3, rule)},
        target(ports[0]) {}
  PrinterWaitRule rule;
  std::array<PrinterPort, kPrinterPortCount> ports;
  PrinterTargetRecord target;
};

bool WatchedKeys::KeyWaiting() { return !ahead_.empty() || keys_.KeyWaiting(); }

Key WatchedKeys::ReadKey() {
  if (ahead_.empty()) return keys_.ReadKey();
  Key key = ahead_.front();
  ahead_.pop_front();
  return key;
}

void WatchedKeys::DiscardTypeAhead() {
  ahead_.clear();
  ended_ = false;
  keys_.DiscardTypeAhead();
}

bool WatchedKeys::BreakTyped() {
  if (!typed_) return false;
  while (!ended_ && keys_.KeyWaiting()) {
    Key key = keys_.ReadKey();
    ended_ = key.name == KeyName::kEndOfInput;
    ahead_.push_back(key);
  }
  return std::any_of(ahead_.begin(), ahead_.end(), IsBreakKey);
}

PrinterChannel::PrinterChannel(PrinterPort& port, bool raw_option)
    : port_(port), raw_option_(raw_option), width_(port.width()) {}

void PrinterChannel::PutChar(uint8_t code) {
  if (raw_option_) {
    port_.RawSend(code);
  } else {
    TranslatingPutChar(port_, code, width_);
  }
}

void PrinterChannel::PutLineEnd() {
  PutChar(kCarriageReturn);
  if (raw_option_) {
    port_.RawSend(kLineFeed);
  } else {
    port_.TranslatingSend(kLineFeed, true);
  }
}

int PrinterChannel::Column() { return port_.column(); }

bool ReadRawOption(std::string_view option_text) {
  size_t start = option_text.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  std::string_view word = option_text.substr(start, 3);
  bool bin = word.size() == 3 && (word[0] | 0x20) == 'b' && (word[1] | 0x20) == 'i' && (word[2] | 0x20) == 'n';
  if (!bin || option_text.find_first_not_of(' ', start + 3) != std::string_view::npos) {
    RaiseError(kBadFileName);
  }
  return true;
}

PrinterPorts::PrinterPorts(PrinterPlatform& platform, BreakWatch* watch)
    : state_(std::make_unique<State>(platform, watch)) {}

PrinterPorts::~PrinterPorts() = default;

std::unique_ptr<PrinterChannel> PrinterPorts::OpenChannel(int port, std::string_view option_text, OpenMode mode) {
  if (mode != OpenMode::kOutput) RaiseError(kBadFileMode);
  bool raw_option = ReadRawOption(option_text);
  if (port < 1 || port > kPrinterPortCount) RaiseError(kDeviceUnavailable);
  PrinterPort& printer_port = state_->ports[port - 1];
  printer_port.Open();
  return std::make_unique<PrinterChannel>(printer_port, raw_option);
}

PrintTarget& PrinterPorts::Target() { return state_->target; }

void PrinterPorts::CloseEverything() {
  state_->target.Close();
  for (PrinterPort& port : state_->ports) port.Release();
}
