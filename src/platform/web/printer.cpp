// LPT1 in the page: the job's bytes kept in memory until the close of everything, then handed to the
// page with its printable view.
#include "platform/web/printer.h"

#include "platform/web/page.h"
#include "platform/web/print_view.h"

namespace {

class PagePrintJob : public PrinterDevice {
 public:
  PrinterCondition WriteByte(uint8_t byte, const PrinterWait&) override {
    if (bytes_.size() >= PagePrinters::kLargestJob) {
      cause_ = "LPT1: the page keeps print jobs of at most " + std::to_string(PagePrinters::kLargestJob >> 20) +
               " MB";
      return PrinterCondition::kOutOfPaper;
    }
    bytes_ += static_cast<char>(byte);
    return PrinterCondition::kWritten;
  }
  PrinterCondition Close(const PrinterWait&) override {
    if (!bytes_.empty()) page::OfferPrintJob(bytes_, PrintablePages(bytes_));
    bytes_.clear();
    return PrinterCondition::kWritten;
  }
  std::string Label() const override { return "LPT1"; }
  std::string FailureCause() const override { return cause_; }

 private:
  std::string bytes_;
  std::string cause_;
};

}  // namespace

std::unique_ptr<PrinterDevice> PagePrinters::OpenPort(int port) {
  if (port == 1) return std::make_unique<PagePrintJob>();
  cause_ = "LPT" + std::to_string(port) + ": the page has no printer on this port";
  return nullptr;
}
