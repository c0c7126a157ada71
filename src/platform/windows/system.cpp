// The system on Windows: the console session on the console of the standard handles, standard output and
// error on their handles, GetLocalTime, and the printer ports of NUMORA_LPTn (LPT1 by default the default
// Windows printer).
#include "platform/system.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <memory>

#include "platform/windows/clock.h"
#include "platform/windows/console.h"
#include "platform/windows/printer_port.h"
#include "platform/windows/std_streams.h"

namespace {

// A standard handle the program was started without is the NUL device, so that every read ends at once
// and every write goes nowhere, as on a PC with nothing attached.
void OpenMissingHandle(DWORD which, DWORD access) {
  HANDLE handle = GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) return;
  HANDLE nul = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (nul != INVALID_HANDLE_VALUE) SetStdHandle(which, nul);
}

class WindowsSystem final : public System {
 public:
  void PrepareProcess() override {
    // No dialog box for a drive that is not ready: the failure comes back to the program as an error.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    OpenMissingHandle(STD_INPUT_HANDLE, GENERIC_READ);
    OpenMissingHandle(STD_OUTPUT_HANDLE, GENERIC_WRITE);
    OpenMissingHandle(STD_ERROR_HANDLE, GENERIC_WRITE);
    // The program writes its handles itself; the C library's streams too keep every byte as it is.
    for (int stream : {0, 1, 2}) _setmode(stream, _O_BINARY);
  }
  ConsoleSession& Console() override { return console_; }
  OutputStream& OutputBytes() override { return out_; }
  StandardError& Errors() override { return errors_; }
  Clock& LocalClock() override { return clock_; }
  std::unique_ptr<PrinterPlatform> MakePrinters() override {
    return std::make_unique<WindowsPrinterPlatform>();
  }

 private:
  WindowsConsole console_;
  HandleOutputStream out_;
  HandleStandardError errors_;
  WindowsClock clock_;
};

}  // namespace

std::unique_ptr<System> MakeSystem() { return std::make_unique<WindowsSystem>(); }
