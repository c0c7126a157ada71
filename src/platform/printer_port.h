// The operating system's side of the printer ports LPT1 to LPT3: the device or print spooler named by
// NUMORA_LPTn (LPT1 by default the system's print queue when there is no /dev/lp0), opened for writing,
// written one byte per call, and closed with the spooler's outcome checked.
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

// The keyboard as the waits on a printer watch it, so that the break ends such a wait at once.
class BreakWatch {
 public:
  virtual ~BreakWatch() = default;
  // The descriptor whose input the wait looks at (the keyboard), or -1 when there is none to watch.
  virtual int KeyboardFd() = 0;
  // Takes the keys typed so far, keeping them for line input: true when the break is among them.
  virtual bool BreakTyped() = 0;
};

// One open printer port: the port's single descriptor. Close ends the print job; destroying a device
// that was not closed gives up the port at once: a spooler command is then neither waited for nor killed.
class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  // Sends one byte with one write of the platform.
  virtual PrinterCondition WriteByte(uint8_t byte) = 0;
  // Closes the descriptor; for a print spooler it waits for the command and tells whether it took the job.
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

// How a port is waited for: the busy limit and the keyboard watched meanwhile (none: nullptr).
struct PrinterWaits {
  std::chrono::milliseconds busy_limit = kPrinterBusyLimit;
  BreakWatch* watch = nullptr;
};

// The port a setting opens: its name ("LPT1") for the causes, and where the setting came from.
struct PrinterSetting {
  std::string port_name = "LPT1";
  std::string value;          // a device path, or "|COMMAND ARG ..."
  std::string origin = "NUMORA_LPT1";  // shown after the value in the cause of a failed open
};

// Opens the port named by a setting: a device path, or "|COMMAND ARG ..." for a pipe into a print
// spooler started without a shell. nullptr when the setting names nothing usable; cause then tells why.
std::unique_ptr<PrinterDevice> OpenPrinterSetting(const PrinterSetting& setting, const PrinterWaits& waits,
                                                  std::string& cause);

// The full path of a command found on PATH (the default search path when PATH is not set), or empty.
std::string FindCommandOnPath(const std::string& name);

// The Linux printer ports: port n is the setting in NUMORA_LPTn, by default /dev/lp0, /dev/lp1, /dev/lp2;
// with NUMORA_LPT1 not set and no /dev/lp0, LPT1 is the default print queue through lp when lp is on PATH.
class LinuxPrinterPlatform : public PrinterPlatform {
 public:
  explicit LinuxPrinterPlatform(PrinterWaits waits = {}) : waits_(waits) {}
  std::unique_ptr<PrinterDevice> OpenPort(int port) override;
  std::string OpenFailureCause() const override { return cause_; }

 private:
  PrinterWaits waits_;
  std::string cause_;
};
