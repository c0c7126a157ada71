// The system on Linux and other POSIX systems: the console session on the terminals of the standard
// streams, standard output and error on their descriptors, the C library's clock, and the printer ports
// of NUMORA_LPTn.
#include "platform/system.h"

#include <unistd.h>

#include <clocale>
#include <memory>
#include <optional>

#include "platform/posix/clock.h"
#include "platform/posix/printer_port.h"
#include "platform/posix/process.h"
#include "platform/posix/std_streams.h"
#include "platform/posix/terminal.h"
#include "platform/posix/terminal_keys.h"
#include "platform/posix/write_all.h"
#include "platform/shared/vt/renderer.h"

namespace {

// The console session on the terminals among the standard streams.
class PosixConsole final : public ConsoleSession {
 public:
  ConsoleFound Open() override {
    fds_ = FindTerminals();
    TerminalFound found = OpenConsole(fds_);
    if (found.failure) return found;
    if (fds_.display >= 0) {
      sink_.emplace(fds_.display);
      display_.emplace(*sink_, found.render);
    }
    if (fds_.keyboard >= 0) {
      terminal_keys_ = std::make_unique<TerminalKeys>(fds_.keyboard, fds_.display, found.render.utf8);
    }
    return found;
  }
  void Restore() override { RestoreConsole(); }
  EndAsked TakeEndAsked() override { return TakeEndSignal(); }
  Display* ShownDisplay() override { return display_ ? &*display_ : nullptr; }
  KeySource& Keys() override { return terminal_keys_ ? static_cast<KeySource&>(*terminal_keys_) : byte_keys_; }
  bool KeysTyped() const override { return terminal_keys_ != nullptr; }
  void SetResizeHandler(std::function<void(int rows, int columns)> on_resize) override {
    if (terminal_keys_ && display_) terminal_keys_->SetResizeHandler(std::move(on_resize));
  }
  // The terminal the keys are typed on, -1 for none.
  int keyboard_fd() const { return fds_.keyboard; }

 private:
  TerminalFds fds_;
  ByteKeySource byte_keys_{STDIN_FILENO};
  std::optional<DescriptorSink> sink_;
  std::optional<TerminalDisplay> display_;  // draws into sink_
  std::unique_ptr<TerminalKeys> terminal_keys_;
};

class PosixSystem final : public System {
 public:
  void PrepareProcess() override {
    std::setlocale(LC_CTYPE, "");
    ::PrepareProcess();
  }
  ConsoleSession& Console() override { return console_; }
  OutputStream& OutputBytes() override { return out_; }
  StandardError& Errors() override { return errors_; }
  Clock& LocalClock() override { return clock_; }
  std::unique_ptr<PrinterPlatform> MakePrinters() override {
    return std::make_unique<LinuxPrinterPlatform>(console_.keyboard_fd());
  }

 private:
  PosixConsole console_;
  FileOutputStream out_{STDOUT_FILENO};
  FileStandardError errors_{STDERR_FILENO};
  SystemClock clock_;
};

}  // namespace

std::unique_ptr<System> MakeSystem() { return std::make_unique<PosixSystem>(); }
