// The printer ports LPT1 to LPT3: printer Channels, the PrinterTarget of the printer statement, the
// shared PrinterColumn, and one platform descriptor per port kept until everything is closed.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "console/print_target.h"

enum class OpenMode : uint8_t;

// A printer Channel: writes go to its port at once, one byte per platform write.
class PrinterChannel : public PrintTarget {
 public:
  ~PrinterChannel() override = default;
};

class PrinterPorts {
 public:
  PrinterPorts();
  ~PrinterPorts();

  // Opens a printer Channel on port 1..3 with the option text behind the colon:
  // 54 for reading, 64 for an option other than empty or BIN, 68 when the port cannot be opened.
  std::unique_ptr<PrinterChannel> OpenChannel(int port, std::string_view option_text, OpenMode mode);
  // The PrinterTarget of LPT1; its first byte opens the port.
  PrintTarget& Target();
  // Closes the PrinterTarget and releases every port descriptor (the close of everything).
  void CloseEverything();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
