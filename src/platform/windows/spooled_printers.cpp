// Windows printers through the spooler: a raw job (every byte as it is, RAW datatype) and a job printed
// as pages (the text laid out in a monospace font, a new sheet at each form feed, no blank sheet). The
// end of a job, which may wait on the print system, runs on a thread of its own and is waited for as a
// busy printer is: the break and the busy limit hold, and a job still being handed over then is left to
// finish.
// windows.h first: winspool.h builds on it.
#include "platform/windows/windows_text.h"

#include <winspool.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>

#include "platform/vt/cp437.h"
#include "platform/windows/printer_port.h"

namespace {

constexpr size_t kSpoolBlock = 64 * 1024;  // bytes handed to the spooler in one call

// A call into the print system that runs on its own thread: done once it has returned.
struct SpoolerCall {
  std::atomic<bool> done{false};
  bool succeeded = false;
  DWORD error = 0;
};

// Runs call on a thread of its own and waits for it while the keys are watched. The call owns what it
// needs: one that the break or the busy limit leaves behind finishes on its own.
PrinterCondition RunWatched(const PrinterUse& use, std::function<bool()> call, std::string& cause) {
  auto outcome = std::make_shared<SpoolerCall>();
  std::thread worker([outcome, call = std::move(call)] {
    outcome->succeeded = call();
    outcome->error = GetLastError();
    outcome->done.store(true);
  });
  PrinterCondition waited = WaitWatched(use.waits, [&] { return outcome->done.load(); });
  if (waited != PrinterCondition::kWritten) {
    worker.detach();
    if (waited == PrinterCondition::kNotReady) {
      cause = use.label + ": the print system took nothing for " + LimitText(use.waits.busy_limit) +
              "; the job is left to it";
    }
    return waited;
  }
  worker.join();
  if (outcome->succeeded) return PrinterCondition::kWritten;
  cause = use.label + ": " + SystemMessage(outcome->error);
  return PrinterCondition::kOtherFailure;
}

// The name of the default printer, or nothing when none is set.
std::optional<std::wstring> DefaultPrinter() {
  DWORD length = 0;
  GetDefaultPrinterW(nullptr, &length);
  if (length == 0) return std::nullopt;
  std::wstring name(length, L'\0');
  if (!GetDefaultPrinterW(name.data(), &length)) return std::nullopt;
  name.resize(wcslen(name.c_str()));
  return name;
}

// One raw job: the bytes kept in blocks and handed to the spooler as they are.
class RawPrinter final : public PrinterDevice {
 public:
  RawPrinter(HANDLE printer, PrinterUse use) : printer_(printer), use_(std::move(use)) {}
  ~RawPrinter() override {
    if (printer_ == nullptr) return;
    EndDocPrinter(printer_);  // what was handed over is printed, as a spooler given up on prints its input
    ClosePrinter(printer_);
  }

  PrinterCondition WriteByte(uint8_t byte) override {
    block_.push_back(static_cast<char>(byte));
    return block_.size() >= kSpoolBlock ? HandOver() : PrinterCondition::kWritten;
  }
  PrinterCondition Close() override;
  std::string FailureCause() const override { return cause_; }

 private:
  PrinterCondition HandOver();

  HANDLE printer_;
  PrinterUse use_;
  std::string block_;
  std::string cause_;
};

// Hands the kept bytes to the spooler.
PrinterCondition RawPrinter::HandOver() {
  DWORD written = 0;
  BOOL handed = WritePrinter(printer_, block_.data(), static_cast<DWORD>(block_.size()), &written);
  if (!handed || written != block_.size()) {
    cause_ = use_.label + ": " + SystemMessage(handed ? ERROR_WRITE_FAULT : GetLastError());
    return PrinterCondition::kOtherFailure;
  }
  block_.clear();
  return PrinterCondition::kWritten;
}

PrinterCondition RawPrinter::Close() {
  if (!block_.empty()) {
    PrinterCondition handed = HandOver();
    if (handed != PrinterCondition::kWritten) return handed;
  }
  HANDLE printer = std::exchange(printer_, nullptr);
  return RunWatched(use_, [printer] {
    BOOL ended = EndDocPrinter(printer);
    DWORD error = GetLastError();
    ClosePrinter(printer);
    SetLastError(error);
    return ended != FALSE;
  }, cause_);
}

// Where the text of a page job stands and how it is laid out on the sheet.
struct PageLayout {
  int cell_width = 1;        // device units per column (12 to the inch)
  int line_height = 1;       // device units per line (8 to the inch)
  int lines_per_page = 1;
  int column = 0;
  int line = 0;
  bool page_open = false;    // a page has been started and something drawn on it
  bool printed = false;      // at least one page went out
  std::wstring run;          // glyphs of the current line not yet drawn, from run_column on
  int run_column = 0;
};

// One job printed as pages through the printer's device context.
class PagePrinter final : public PrinterDevice {
 public:
  PagePrinter(HDC dc, HFONT font, PageLayout layout, PrinterUse use)
      : dc_(dc), font_(font), layout_(layout), use_(std::move(use)) {}
  ~PagePrinter() override {
    if (dc_ == nullptr) return;
    AbortDoc(dc_);
    DeleteDC(dc_);
    DeleteObject(font_);
  }

  PrinterCondition WriteByte(uint8_t byte) override;
  PrinterCondition Close() override;
  std::string FailureCause() const override { return cause_; }
  bool PrintsAsPages() const override { return true; }

 private:
  bool DrawRun();
  bool EndSheet();
  bool StartSheet();
  PrinterCondition Failed();

  HDC dc_;
  HFONT font_;
  PageLayout layout_;
  PrinterUse use_;
  std::string cause_;
};

PrinterCondition PagePrinter::Failed() {
  cause_ = use_.label + ": " + SystemMessage(GetLastError());
  return PrinterCondition::kOtherFailure;
}

// Draws the glyphs of the current line kept so far.
bool PagePrinter::DrawRun() {
  PageLayout& at = layout_;
  if (at.run.empty()) return true;
  bool drawn = TextOutW(dc_, at.run_column * at.cell_width, at.line * at.line_height, at.run.data(),
                        static_cast<int>(at.run.size())) != 0;
  at.run.clear();
  return drawn;
}

// Starts a sheet for the first glyph drawn on it: a page holding nothing is never started.
bool PagePrinter::StartSheet() {
  if (StartPage(dc_) <= 0) return false;
  SelectObject(dc_, font_);
  SetBkMode(dc_, TRANSPARENT);
  SetTextAlign(dc_, TA_TOP | TA_LEFT | TA_NOUPDATECP);
  layout_.page_open = true;
  layout_.printed = true;
  return true;
}

// Ends the sheet, when one was started.
bool PagePrinter::EndSheet() {
  if (!DrawRun()) return false;
  if (!layout_.page_open) return true;
  layout_.page_open = false;
  return EndPage(dc_) > 0;
}

PrinterCondition PagePrinter::WriteByte(uint8_t byte) {
  PageLayout& at = layout_;
  bool fine = true;
  switch (byte) {
    case '\r': fine = DrawRun(); at.column = 0; break;
    case '\n':
      fine = DrawRun();
      if (++at.line >= at.lines_per_page) {
        fine = fine && EndSheet();
        at.line = 0;
      }
      break;
    case '\f': fine = EndSheet(); at.line = 0; at.column = 0; break;
    case '\t': fine = DrawRun(); at.column = (at.column / 8 + 1) * 8; break;
    case '\b': fine = DrawRun(); at.column = at.column > 0 ? at.column - 1 : 0; break;
    default:
      if (byte < 32 || byte == 127) break;  // other controls move nothing on the sheet
      if (!at.page_open) fine = StartSheet();
      if (at.run.empty()) at.run_column = at.column;
      at.run.push_back(static_cast<wchar_t>(Cp437ToUnicode(byte)));
      ++at.column;
  }
  return fine ? PrinterCondition::kWritten : Failed();
}

PrinterCondition PagePrinter::Close() {
  if (!EndSheet()) return Failed();
  HDC dc = std::exchange(dc_, nullptr);
  HFONT font = font_;
  if (!layout_.printed) {  // nothing to print: no sheet at all
    AbortDoc(dc);
    DeleteDC(dc);
    DeleteObject(font);
    return PrinterCondition::kWritten;
  }
  return RunWatched(use_, [dc, font] {
    bool ended = EndDoc(dc) > 0;
    DWORD error = GetLastError();
    DeleteDC(dc);
    DeleteObject(font);
    SetLastError(error);
    return ended;
  }, cause_);
}

// The layout of a sheet of the printer: 12 columns and 8 lines to the inch, as on a PC's printer, made
// smaller when a line of 80 columns or 66 lines would not fit the printable area.
PageLayout LayoutFor(HDC dc) {
  PageLayout layout;
  const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
  layout.cell_width = std::max(1, std::min(GetDeviceCaps(dc, LOGPIXELSX) / 12, width / 80));
  layout.line_height = std::max(1, std::min(GetDeviceCaps(dc, LOGPIXELSY) / 8, height / 66));
  layout.lines_per_page = std::max(1, height / layout.line_height);
  return layout;
}

}  // namespace

std::unique_ptr<PrinterDevice> OpenRawPrinter(const std::string& name, const PrinterUse& use, std::string& cause) {
  std::wstring wide_name = WideFromUtf8(name);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(wide_name.data(), &printer, nullptr)) {
    cause = SystemMessage(GetLastError());
    return nullptr;
  }
  DOC_INFO_1W document{const_cast<wchar_t*>(L"NUMORA"), nullptr, const_cast<wchar_t*>(L"RAW")};
  if (StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&document)) == 0) {
    cause = SystemMessage(GetLastError());
    ClosePrinter(printer);
    return nullptr;
  }
  return std::make_unique<RawPrinter>(printer, use);
}

std::unique_ptr<PrinterDevice> OpenPagePrinter(const std::string& name, const PrinterUse& use, std::string& cause) {
  std::optional<std::wstring> printer = name.empty() ? DefaultPrinter() : std::optional(WideFromUtf8(name));
  if (!printer) {
    cause = "no default printer is set (Settings, Printers & scanners)";
    return nullptr;
  }
  HDC dc = CreateDCW(L"WINSPOOL", printer->c_str(), nullptr, nullptr);
  if (dc == nullptr) {
    cause = SystemMessage(GetLastError() != 0 ? GetLastError() : ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  PageLayout layout = LayoutFor(dc);
  HFONT font = CreateFontW(-layout.line_height, layout.cell_width, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           FIXED_PITCH | FF_MODERN, L"Courier New");
  DOCINFOW document{sizeof(DOCINFOW), L"NUMORA", nullptr, nullptr, 0};
  if (font == nullptr || StartDocW(dc, &document) <= 0) {
    cause = SystemMessage(GetLastError());
    if (font != nullptr) DeleteObject(font);
    DeleteDC(dc);
    return nullptr;
  }
  return std::make_unique<PagePrinter>(dc, font, layout, use);
}
