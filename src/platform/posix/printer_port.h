// The printer ports LPT1 to LPT3 on Linux: the device or print spooler named by
// NUMORA_LPTn (LPT1 by default the system's print queue when there is no /dev/lp0), opened for writing,
// written one byte per call, and closed with the spooler's outcome checked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/printer_devices.h"

// The port a setting opens: its name ("LPT1") for the causes, and where the setting came from.
struct PrinterSetting {
  std::string port_name = "LPT1";
  std::string value;          // a device path, "queue:NAME", or "|COMMAND ARG ..."
  std::string origin = "NUMORA_LPT1";  // shown after the value in the cause of a failed open
};

// Opens the port named by a setting: a device path, "queue:NAME" for the print queue NAME through lp and
// its text filter, or "|COMMAND ARG ..." for a pipe into a print spooler started without a shell.
// keyboard_fd: the terminal the keys are typed on (-1 for none), looked at during every wait so that the
// break is seen at once. nullptr when the setting names nothing usable; cause then tells why.
std::unique_ptr<PrinterDevice> OpenPrinterSetting(const PrinterSetting& setting, int keyboard_fd, std::string& cause);

// The full path of a command found on PATH (the default search path when PATH is not set), or empty.
std::string FindCommandOnPath(const std::string& name);

// The Linux printer ports: port n is the setting in NUMORA_LPTn, by default /dev/lp0, /dev/lp1, /dev/lp2;
// with NUMORA_LPT1 not set and no /dev/lp0, LPT1 is the default print queue through lp when lp is on PATH.
// keyboard_fd as for OpenPrinterSetting.
class LinuxPrinterPlatform : public PrinterPlatform {
 public:
  explicit LinuxPrinterPlatform(int keyboard_fd = -1) : keyboard_fd_(keyboard_fd) {}
  std::unique_ptr<PrinterDevice> OpenPort(int port) override;
  std::string OpenFailureCause() const override { return cause_; }

 private:
  int keyboard_fd_;
  std::string cause_;
};
