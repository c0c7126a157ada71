// The one seam between the program and the system it runs on. The services reach the system only through
// the small interfaces below, which one object per system provides; main makes it with MakeSystem, which
// the system's folder defines (src/platform/posix/ on Linux; CMake compiles one such folder), and nothing
// else names a system. Files and their path rules are the system's too: platform/files.h and
// platform/path_rules.h, defined by the same folder.
#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/console_io.h"
#include "platform/console_session.h"
#include "platform/printer_devices.h"

class System {
 public:
  virtual ~System() = default;
  // Makes the process safe to run in (standard streams open, the signals of a failed write ignored, the
  // locale of the user taken). Called once, before the console session opens.
  virtual void PrepareProcess() = 0;
  virtual ConsoleSession& Console() = 0;
  // Standard output as the system writes it; the program keeps its bytes and writes them in blocks.
  virtual OutputStream& OutputBytes() = 0;
  virtual StandardError& Errors() = 0;
  // The local wall clock.
  virtual Clock& LocalClock() = 0;
  // The printer ports LPT1 to LPT3; called once, after the console session opened (a wait on a printer may
  // look at its keyboard for the break).
  virtual std::unique_ptr<PrinterPlatform> MakePrinters() = 0;
};

// The system the program was built for.
std::unique_ptr<System> MakeSystem();
