// The printer ports LPT1 to LPT3: printer Channels, the PrinterTarget of the printer statement, the
// shared PrinterColumn, one system handle per port kept until everything is closed, and the keyboard as
// the waits on a printer watch it for the break.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

#include "platform/console_io.h"
#include "console/print_target.h"
#include "platform/printer_devices.h"

enum class OpenMode : uint8_t;

// The printer ports LPT1 to LPT3.
constexpr int kPrinterPortCount = 3;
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

// The keys as line input and the ending take them, looked at by every wait on a printer and by the set
// loop: keys typed meanwhile are kept in order for line input, and a break among them ends the wait or
// the loop at once.
class WatchedKeys : public KeySource, public BreakWatch {
 public:
  // typed: the keys are typed at a keyboard; false for redirected input, and then no wait looks at them.
  WatchedKeys(KeySource& keys, bool typed) : keys_(keys), typed_(typed) {}
  bool KeyWaiting() override;
  Key ReadKey() override;
  void DiscardTypeAhead() override;
  bool Watching() override { return typed_ && !ended_; }
  bool BreakTyped() override;

 private:
  KeySource& keys_;
  bool typed_;
  std::deque<Key> ahead_;  // keys taken by a wait on the printer, not yet read
  bool ended_ = false;     // the end of input is among them
};

class PrinterPorts {
 public:
  // Ports reached through the system's printer platform, which must outlive them; every wait on a printer
  // watches watch for the break (none: nullptr).
  explicit PrinterPorts(PrinterPlatform& platform, BreakWatch* watch = nullptr);
  ~PrinterPorts();
  PrinterPorts(const PrinterPorts&) = delete;
  PrinterPorts& operator=(const PrinterPorts&) = delete;

  // Opens a printer Channel on port 1..3 with the option text behind the colon:
  // kBadFileMode for reading, kBadFileName for an option other than empty or BIN, kDeviceUnavailable
  // when the port cannot be opened.
  std::unique_ptr<PrinterChannel> OpenChannel(int port, std::string_view option_text, OpenMode mode);
  // The PrinterTarget of LPT1; its first byte opens the port.
  PrintTarget& Target();
  // Closes the PrinterTarget and releases every port descriptor (the close of everything); a spooler's
  // job ends there, and a job that was not taken is raised (57, or 24 after no progress for the busy
  // limit), each port released before its failure is raised.
  void CloseEverything();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The option text of a printer name: true for the RawOption ("BIN" in any letter case, blanks around
// it), false for none (only blanks); raises kBadFileName for anything else.
bool ReadRawOption(std::string_view option_text);
