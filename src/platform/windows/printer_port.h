// The printer ports LPT1 to LPT3 on Windows: the device or Windows printer named by NUMORA_LPTn (LPT1 by
// default the default Windows printer, printed as pages; LPT2 and LPT3 by default the devices LPT2: and
// LPT3:), opened for writing and closed with the print job's outcome.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/printer_devices.h"
#include "platform/windows/windows_text.h"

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

// Opens a device path for overlapped writes; label names the port in causes ("LPT1 (COM1:)"). nullptr when
// it cannot be opened, cause then tells why.
std::unique_ptr<PrinterDevice> OpenPrinterDevicePath(const std::string& path, const std::string& label,
                                                     std::string& cause);

// Waits until done_within(ms) (which waits up to ms for the awaited thing) says it is done, looking at the
// break between its waits: kWritten, kBreak, or kDeadline once the wait's deadline has passed.
PrinterCondition WaitWatched(const PrinterWait& wait, const std::function<bool(DWORD)>& done_within);

// The print spooler: its library (winspool.drv) loaded when a Windows printer is first opened, and the jobs
// whose calls into it are left to finish, waited for when it is destroyed (at the program's end).
class PrintSpooler {
 public:
  PrintSpooler();
  ~PrintSpooler();
  PrintSpooler(const PrintSpooler&) = delete;
  PrintSpooler& operator=(const PrintSpooler&) = delete;

  // Opens a Windows printer for one job of every byte as it is (RAW datatype).
  std::unique_ptr<PrinterDevice> OpenRaw(const std::string& name, const std::string& label, std::string& cause);
  // Opens a Windows printer (the default one for an empty name) for one job printed as pages.
  std::unique_ptr<PrinterDevice> OpenPages(const std::string& name, const std::string& label, std::string& cause);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

class WindowsPrinterPlatform : public PrinterPlatform {
 public:
  std::unique_ptr<PrinterDevice> OpenPort(int port) override;
  std::string OpenFailureCause() const override { return cause_; }

 private:
  PrintSpooler spooler_;
  std::string cause_;
};
