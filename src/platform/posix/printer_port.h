// The printer ports LPT1 to LPT3 on Linux: the device or print spooler named by
// NUMORA_LPTn (LPT1 by default the system's print queue when there is no /dev/lp0), opened for writing,
// written one byte per call, and closed with the spooler's outcome checked.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/console_io.h"
#include "platform/printer_devices.h"

// How a port is waited for: the busy limit, and the keyboard watched meanwhile (none: nullptr) with the
// terminal it is typed on (-1 for none).
struct PrinterWaits {
  std::chrono::milliseconds busy_limit = kPrinterBusyLimit;
  BreakWatch* watch = nullptr;
  int keyboard_fd = -1;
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
