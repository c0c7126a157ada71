// The printer ports LPT1 to LPT3: printer Channels, the PrinterTarget of the printer statement, the
// shared PrinterColumn, and one platform descriptor per port kept until everything is closed.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "console/print_target.h"

enum class OpenMode : uint8_t;
class PrinterPlatform;
class PrinterPort;

// A printer Channel: writes go to its port at once, one byte per platform write. Destroying it closes
// the Channel: nothing reaches the printer, and the port keeps its descriptor, column and flag.
class PrinterChannel : public PrintTarget {
 public:
  PrinterChannel(PrinterPort& port, bool raw_option);
  void PutChar(uint8_t code) override;
  void PutLineEnd() override;
  // The PrinterColumn of the port, shared by every route on it.
  int Column() override;
  // The Channel's own width: the port's width when it was opened.
  int Width() override { return width_; }
  bool RawOption() const { return raw_option_; }

 private:
  PrinterPort& port_;
  bool raw_option_;
  int width_;
};

class PrinterPorts {
 public:
  // The ports of the machine (NUMORA_LPTn, by default /dev/lp0 to /dev/lp2).
  PrinterPorts();
  // Ports reached through the given platform, which must outlive them.
  explicit PrinterPorts(PrinterPlatform& platform);
  ~PrinterPorts();
  PrinterPorts(const PrinterPorts&) = delete;
  PrinterPorts& operator=(const PrinterPorts&) = delete;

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

// The option text of a printer name: true for the RawOption ("BIN" in any letter case, blanks around
// it), false for none (only blanks); raises 64 "Bad file name" for anything else.
bool ReadRawOption(std::string_view option_text);
