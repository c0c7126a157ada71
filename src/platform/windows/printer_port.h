// The printer ports LPT1 to LPT3 on Windows: the device or Windows printer named by NUMORA_LPTn (LPT1 by
// default the default Windows printer, printed as pages; LPT2 and LPT3 by default the devices LPT2: and
// LPT3:), opened for writing and closed with the print job's outcome.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/console_io.h"
#include "platform/printer_devices.h"

// How a port is waited for: the busy limit, and the keyboard watched meanwhile (none: nullptr).
struct PrinterWaits {
  std::chrono::milliseconds busy_limit = kPrinterBusyLimit;
  BreakWatch* watch = nullptr;
};

// What a setting names.
enum class PrinterKind : uint8_t {
  kDevice,      // a device path (LPT1:, \\.\LPT1, COM1:): every byte, exact
  kRawPrinter,  // raw:NAME, a Windows printer given every byte through the spooler's RAW datatype
  kPagePrinter, // printer:NAME, or the default printer (empty name): printed as pages
};

struct PrinterTarget {
  PrinterKind kind = PrinterKind::kDevice;
  std::string name;  // the device path or the printer's name (UTF-8)
};

// What the value of NUMORA_LPTn names.
PrinterTarget TargetOfSetting(const std::string& value);

// How an opened port names itself in the causes of its failures ("LPT1 (raw:office)"), and is waited for.
struct PrinterUse {
  std::string label;
  PrinterWaits waits;
};

// Opens a device path for writing; nullptr when it cannot be opened, cause then tells why.
std::unique_ptr<PrinterDevice> OpenPrinterDevicePath(const std::string& path, const PrinterUse& use,
                                                     std::string& cause);
// Opens a Windows printer for one job of every byte as it is (RAW datatype).
std::unique_ptr<PrinterDevice> OpenRawPrinter(const std::string& name, const PrinterUse& use, std::string& cause);
// Opens a Windows printer (the default one for an empty name) for one job printed as pages.
std::unique_ptr<PrinterDevice> OpenPagePrinter(const std::string& name, const PrinterUse& use, std::string& cause);

class WindowsPrinterPlatform : public PrinterPlatform {
 public:
  explicit WindowsPrinterPlatform(PrinterWaits waits = {}) : waits_(waits) {}
  std::unique_ptr<PrinterDevice> OpenPort(int port) override;
  std::string OpenFailureCause() const override { return cause_; }

 private:
  PrinterWaits waits_;
  std::string cause_;
};

// The busy limit as the causes name it ("30 seconds").
std::string LimitText(std::chrono::milliseconds limit);

// Waits until done() is true, looking every 50 ms; the break typed meanwhile gives kBreak and a wait
// longer than the busy limit kNotReady; kWritten when it is done.
PrinterCondition WaitWatched(const PrinterWaits& waits, const std::function<bool()>& done);
