// The operating system's side of the printer ports LPT1 to LPT3: the device or print spooler named by
// NUMORA_LPTn, opened for writing, written one byte per call, and released.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

// What became of one byte handed to a printer device.
enum class PrinterCondition : uint8_t {
  kWritten,       // the byte went out
  kOutOfPaper,    // the printer has no paper
  kNotReady,      // the printer is off-line, or has been busy for the whole busy limit
  kWriteFault,    // the printer reports an error, or the device failed without telling why
  kNoUnit,        // the device is gone (unplugged, no such unit)
  kOtherFailure,  // any other failure, among them a spooler command that has ended
};

// One open printer port: the port's single descriptor. Destroying it closes the descriptor (a failure of
// the close is ignored); for a print spooler the pipe is closed and the command is waited for, which
// ends the print job.
class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  // Sends one byte with one write of the platform.
  virtual PrinterCondition WriteByte(uint8_t byte) = 0;
};

// The printer ports of the machine.
class PrinterPlatform {
 public:
  virtual ~PrinterPlatform() = default;
  // Opens port 1..3 for writing; nullptr when the port is not usable.
  virtual std::unique_ptr<PrinterDevice> OpenPort(int port) = 0;
};

// How long a printer may refuse a byte for being busy before it counts as not ready.
constexpr std::chrono::milliseconds kPrinterBusyLimit{30000};

// Opens the port named by a setting: a device path, or "|COMMAND ARG ..." for a pipe into a print
// spooler started without a shell. nullptr when the setting names nothing usable.
std::unique_ptr<PrinterDevice> OpenPrinterSetting(const std::string& setting,
                                                  std::chrono::milliseconds busy_limit = kPrinterBusyLimit);

// The Linux printer ports: port n is the setting in NUMORA_LPTn, by default /dev/lp0, /dev/lp1, /dev/lp2.
class LinuxPrinterPlatform : public PrinterPlatform {
 public:
  explicit LinuxPrinterPlatform(std::chrono::milliseconds busy_limit = kPrinterBusyLimit)
      : busy_limit_(busy_limit) {}
  std::unique_ptr<PrinterDevice> OpenPort(int port) override;

 private:
  std::chrono::milliseconds busy_limit_;
};
