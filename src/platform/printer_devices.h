// The printer ports LPT1 to LPT3 as the system offers them: a port opened for writing, written one byte per
// call and closed with the outcome of the print job. Each system's folder implements them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

// What became of one byte handed to a printer device, or of the close of one.
enum class PrinterCondition : uint8_t {
  kWritten,       // the byte went out (the close: the job was taken)
  kOutOfPaper,    // the printer has no paper
  kNotReady,      // the printer is off-line, or has made no progress for the whole busy limit
  kWriteFault,    // the printer reports an error, or the device failed without telling why
  kNoUnit,        // the device is gone (unplugged, no such unit)
  kOtherFailure,  // any other failure, among them a spooler command that failed or ended too early
  kBreak,         // the user pressed the break while the printer was awaited
};

// One open printer port: the port's single handle on the system. Close ends the print job; destroying a device
// that was not closed gives up the port at once: a spooler command is then neither waited for nor killed.
class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  // Sends one byte with one write of the system.
  virtual PrinterCondition WriteByte(uint8_t byte) = 0;
  // Closes the handle; for a print spooler it waits for the command and tells whether it took the job.
  virtual PrinterCondition Close() { return PrinterCondition::kWritten; }
  // The cause in plain words of the last failure, one line or more (empty when nothing can be told).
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

// How long a printer may make no progress (take no byte, or a spooler command not end) before it counts
// as not ready.
constexpr std::chrono::milliseconds kPrinterBusyLimit{30000};
