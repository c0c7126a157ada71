// The page's printer: LPT1 is a print job handed to the page when the port closes (the end of each
// PickRun), offered there as a text file and as a printable view. LPT2 and LPT3 are not connected.
#pragma once

#include <memory>
#include <string>

#include "platform/printer_devices.h"

class PagePrinters : public PrinterPlatform {
 public:
  // The largest print job the page keeps: a job that would pass it is out of paper.
  static constexpr size_t kLargestJob = size_t{8} << 20;

  std::unique_ptr<PrinterDevice> OpenPort(int port) override;
  std::string OpenFailureCause() const override { return cause_; }

 private:
  std::string cause_;
};
