// The system in a web page: the console is the page's xterm.js terminal (80 by 25 cells, 24-bit colour,
// UTF-8), both standard streams are that console, the files live in the page's memory, the clock is the
// browser's, and LPT1 hands each print job to the page.
#include "platform/system.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shared/vt/renderer.h"
#include "platform/web/clock.h"
#include "platform/web/page.h"
#include "platform/web/page_keys.h"
#include "platform/web/printer.h"

namespace {

// The page's terminal as the display's byte sink.
class PageTerminalSink final : public ByteSink {
 public:
  bool Send(std::string_view bytes) override {
    page::ShowOnTerminal(bytes);
    return true;
  }
};

// The console session on the page's terminal. It is always the console, of the PC's size; it is given
// back (the program's screen left) at the end, and the page then offers to start the program again.
class PageConsole final : public ConsoleSession {
 public:
  ConsoleFound Open() override {
    ConsoleFound found;
    found.stdin_is_console = true;
    found.stdout_is_console = true;
    const RenderOptions render{ColourDepth::kTrueColour, true, false, kGridRows, kGridColumns};
    restore_ = DisplayRestoreSequence(render);
    sink_.Send(DisplayStartSequence(render));
    display_.emplace(sink_, render);
    open_ = true;
    return found;
  }
  void Restore() override {
    if (!open_) return;
    open_ = false;
    sink_.Send(restore_);
  }
  Display* ShownDisplay() override { return display_ ? &*display_ : nullptr; }
  KeySource& Keys() override { return keys_; }
  bool KeysTyped() const override { return true; }
  // The page's terminal keeps its size.
  void SetResizeHandler(std::function<void(int rows, int columns)>) override {}

 private:
  PageTerminalSink sink_;
  std::optional<TerminalDisplay> display_;  // draws into sink_
  PageKeys keys_;
  std::string_view restore_;
  bool open_ = false;
};

// Standard output: in the page it is the console, so it carries only what the program sends around the
// screen; the page keeps it for its console log.
class PageOutputStream final : public OutputStream {
 public:
  bool WriteAll(std::string_view bytes, std::string&) override {
    page::WriteStandardOutput(bytes);
    return true;
  }
};

// Standard error: the causes in plain words, shown by the page under its terminal.
class PageStandardError final : public StandardError {
 public:
  void Write(std::string_view bytes) override { page::WriteStandardError(bytes); }
  // The page shows the lines as UTF-8 text.
  bool ShowsUtf8() const override { return true; }
};

class PageSystem final : public System {
 public:
  void PrepareProcess() override {}
  ConsoleSession& Console() override { return console_; }
  OutputStream& OutputBytes() override { return out_; }
  StandardError& Errors() override { return errors_; }
  Clock& LocalClock() override { return clock_; }
  std::unique_ptr<PrinterPlatform> MakePrinters() override { return std::make_unique<PagePrinters>(); }

 private:
  PageConsole console_;
  PageOutputStream out_;
  PageStandardError errors_;
  PageClock clock_;
};

}  // namespace

std::unique_ptr<System> MakeSystem() { return std::make_unique<PageSystem>(); }
