// Placeholder printer ports until printing lands: every open of a port is "Device unavailable".
#include "devices/printer.h"

#include "errors/run_time_error.h"

struct PrinterPorts::State {};

namespace {
class UnavailableTarget : public PrintTarget {
 public:
  void PutChar(uint8_t) override { RaiseError(kDeviceUnavailable); }
  void PutLineEnd() override { RaiseError(kDeviceUnavailable); }
  int Column() override { return 0; }
  int Width() override { return 80; }
};
UnavailableTarget unavailable_target;
}  // namespace

PrinterPorts::PrinterPorts() = default;
PrinterPorts::~PrinterPorts() = default;

std::unique_ptr<PrinterChannel> PrinterPorts::OpenChannel(int, std::string_view, OpenMode) {
  RaiseError(kDeviceUnavailable);
}

PrintTarget& PrinterPorts::Target() { return unavailable_target; }

void PrinterPorts::CloseEverything() {}
