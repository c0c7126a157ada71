// The printer ports LPT1 to LPT3 as the system offers them: a port opened for writing, written one byte per
// call and closed with the outcome of the print job. Each system's folder implements them; how long a
// printer may take and what the break does are the program's, given to every call as its wait.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/console_io.h"

// What became of one byte handed to a printer device, or of the close of one.
enum class PrinterCondition : uint8_t {
  kWritten,       // the byte went out (the close: the job was taken)
  kProgress,      // the close made progress but is not done: it is called again with a new deadline
  kDeadline,      // the deadline of the wait passed without the step being done
  kOutOfPaper,    // the printer has no paper
  kNotReady,      // the printer reports that it is off-line
  kWriteFault,    // the printer reports an error, or the device failed without telling why
  kNoUnit,        // the device is gone (unplugged, no such unit)
  kOtherFailure,  // any other failure, among them a spooler command that failed or ended too early
  kBreak,         // the break was typed while the printer was awaited
};

// How one call on a printer may wait: until the deadline, and watching the keyboard for the break meanwhile
// (watch is nullptr when there is no keyboard to watch).
struct PrinterWait {
  std::chrono::steady_clock::time_point deadline;
  BreakWatch* watch = nullptr;
  // True when the break has been typed (the keys typed meanwhile are kept for line input).
  bool BreakTyped() const { return watch != nullptr && watch->Watching() && watch->BreakTyped(); }
  // The time left until the deadline, never negative.
  std::chrono::milliseconds Left() const {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left > std::chrono::milliseconds::zero() ? left : std::chrono::milliseconds::zero();
  }
};

// One open printer port: the port's single handle on the system. Close ends the print job; destroying a device
// that was not closed gives up the port at once: a job being handed over is then left to finish.
class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  // Sends one byte, waiting for the device as the wait allows.
  virtual PrinterCondition WriteByte(uint8_t byte, const PrinterWait& wait) = 0;
  // Closes the handle; for a print spooler it waits for the job to be taken.
  virtual PrinterCondition Close(const PrinterWait&) { return PrinterCondition::kWritten; }
  // How the port names itself in causes ("LPT1 (/dev/lp0)").
  virtual std::string Label() const { return {}; }
  // The cause in plain words of the last failure, one line or more (empty when nothing can be told); after
  // kDeadline, what the system can tell of the job left behind.
  virtual std::string FailureCause() const { return {}; }
  // True when the printout is turned into pages on its way (the default queue's text filter): there a
  // line end after a job's last form feed would start a blank page, so such line ends are not sent.
  virtual bool PrintsAsPages() const { return false; }
};

// The printer ports of the machine.
class PrinterPlatform {
 public:
  virtual ~PrinterPlatform() = default;
  // Opens port 1..3 for writing; nullptr when the port is not usable.
  virtual std::unique_ptr<PrinterDevice> OpenPort(int port) = 0;
  // Why the last OpenPort gave nullptr, in plain words (empty when nothing can be told).
  virtual std::string OpenFailureCause() const { return {}; }
};
