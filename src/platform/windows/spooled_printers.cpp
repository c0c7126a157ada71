// Windows printers through the spooler: a raw job (every byte as it is, RAW datatype) and a job printed
// as pages (the text laid out in a monospace font, a new sheet at each form feed, no blank sheet). The
// spooler's library is loaded when a printer is first opened, so that a run that prints nothing never
// loads it. Every call of a job into the print system that may wait on it (WritePrinter, a sheet's
// drawing, the end of the document) runs on the job's own thread and is waited for with the deadline and
// the break watch; a call the program stops waiting for is left to finish, with the job's end queued
// behind it, and the program waits for it when it ends instead of cutting the job.
// windows.h first: winspool.h builds on it.
#include "platform/windows/windows_text.h"

#include <winspool.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/shared/vt/cp437.h"
#include "platform/windows/printer_port.h"

namespace {

constexpr size_t kSpoolBlock = 64 * 1024;  // bytes handed to the spooler in one call

// The calls of winspool.drv the program makes, found when the library is loaded.
struct SpoolerCalls {
  decltype(&OpenPrinterW) open_printer = nullptr;
  decltype(&ClosePrinter) close_printer = nullptr;
  decltype(&StartDocPrinterW) start_doc_printer = nullptr;
  decltype(&WritePrinter) write_printer = nullptr;
  decltype(&EndDocPrinter) end_doc_printer = nullptr;
  decltype(&GetDefaultPrinterW) get_default_printer = nullptr;
};

// The address of a call in a library, as the pointer type of its declaration.
template <typename Call>
bool Find(HMODULE library, const char* name, Call& call) {
  call = reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  return call != nullptr;
}

// One call of a job into the print system, run on the job's thread.
using JobCall = std::function<void()>;

// The calls of one job, run in order on a thread of their own. The queue outlives the job's device when a
// call is left to finish: the thread holds it too.
struct JobQueue {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<JobCall> calls;
  uint64_t started = 0;   // calls handed to the thread so far
  uint64_t finished = 0;  // calls that have returned
  bool last = false;      // no call comes after those queued
  bool ended = false;     // the thread has run its last call

  void Serve() {
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
      changed.wait(held, [&] { return !calls.empty() || last; });
      if (calls.empty()) {
        ended = true;
        changed.notify_all();
        return;
      }
      JobCall call = std::move(calls.front());
      calls.pop_front();
      held.unlock();
      call();
      held.lock();
      ++finished;
      changed.notify_all();
    }
  }
};

// The thread of a job that has had its last call queued, with the job's calls.
struct FinishedJob {
  std::thread thread;
  std::shared_ptr<JobQueue> queue;

  bool Ended() const {
    std::lock_guard<std::mutex> held(queue->lock);
    return queue->ended;
  }
};

// The thread of one job's calls.
class JobThread {
 public:
  JobThread() : queue_(std::make_shared<JobQueue>()), thread_([queue = queue_] { queue->Serve(); }) {}

  // Runs call on the job's thread and waits for it as the wait allows: kWritten once it has returned,
  // kBreak or kDeadline when the wait ends first (the call is then left to finish).
  PrinterCondition Run(JobCall call, const PrinterWait& wait) {
    uint64_t ticket = Queue(std::move(call));
    return WaitWatched(wait, [&](DWORD ms) {
      std::unique_lock<std::mutex> held(queue_->lock);
      return queue_->changed.wait_for(held, std::chrono::milliseconds(ms),
                                      [&] { return queue_->finished >= ticket; });
    });
  }

  // A thread whose job was never finished (no device gives up a job so) is waited for here.
  ~JobThread() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> held(queue_->lock);
      queue_->last = true;
    }
    queue_->changed.notify_all();
    thread_.join();
  }
  JobThread(const JobThread&) = delete;
  JobThread& operator=(const JobThread&) = delete;

  // Queues the job's last call, and gives the thread to be waited for.
  FinishedJob Finish(JobCall last) {
    Queue(std::move(last));
    {
      std::lock_guard<std::mutex> held(queue_->lock);
      queue_->last = true;
    }
    queue_->changed.notify_all();
    return FinishedJob{std::move(thread_), queue_};
  }

 private:
  uint64_t Queue(JobCall call) {
    std::lock_guard<std::mutex> held(queue_->lock);
    queue_->calls.push_back(std::move(call));
    queue_->changed.notify_all();
    return ++queue_->started;
  }

  std::shared_ptr<JobQueue> queue_;
  std::thread thread_;
};

// What a call on the job's thread left: whether it succeeded, and the error code when it did not.
struct CallOutcome {
  bool succeeded = false;
  DWORD error = 0;
};

}  // namespace

// How long the end of the program waits for the calls of jobs it stopped waiting for (a break, a printer
// that made no progress): a print system that answers late still gets its job; one that has stopped
// answering does not hold the program for ever.
constexpr std::chrono::seconds kLeftCallsGrace{10};

struct PrintSpooler::State {
  ~State() {
    const auto until = std::chrono::steady_clock::now() + kLeftCallsGrace;
    bool abandoned = false;
    for (FinishedJob& job : left) {
      std::unique_lock<std::mutex> held(job.queue->lock);
      const bool ended = job.queue->changed.wait_until(held, until, [&] { return job.queue->ended; });
      held.unlock();
      if (ended) {
        job.thread.join();
      } else {
        job.thread.detach();  // ended with the process; its call may still be inside winspool.drv
        abandoned = true;
      }
    }
    if (library != nullptr && !abandoned) FreeLibrary(library);
  }

  // Keeps the thread of a finished job until it has ended; those that have ended by now are let go.
  void Leave(FinishedJob job) {
    for (auto at = left.begin(); at != left.end();) {
      if (!at->Ended()) {
        ++at;
        continue;
      }
      at->thread.join();
      at = left.erase(at);
    }
    left.push_back(std::move(job));
  }

  // Loads winspool.drv the first time; false and the cause when it or one of its calls is missing.
  bool Load(std::string& cause) {
    if (library != nullptr) return true;
    HMODULE loaded = LoadLibraryW(L"winspool.drv");
    if (loaded == nullptr) {
      cause = "the print spooler's library winspool.drv: " + SystemMessage(GetLastError());
      return false;
    }
    if (!Find(loaded, "OpenPrinterW", calls.open_printer) || !Find(loaded, "ClosePrinter", calls.close_printer) ||
        !Find(loaded, "StartDocPrinterW", calls.start_doc_printer) ||
        !Find(loaded, "WritePrinter", calls.write_printer) || !Find(loaded, "EndDocPrinter", calls.end_doc_printer) ||
        !Find(loaded, "GetDefaultPrinterW", calls.get_default_printer)) {
      cause = "the print spooler's library winspool.drv: " + SystemMessage(GetLastError());
      FreeLibrary(loaded);
      return false;
    }
    library = loaded;
    return true;
  }

  // The name of the default printer, or nothing when none is set.
  std::optional<std::wstring> DefaultPrinter() const {
    DWORD length = 0;
    calls.get_default_printer(nullptr, &length);
    if (length == 0) return std::nullopt;
    std::wstring name(length, L'\0');
    if (!calls.get_default_printer(name.data(), &length)) return std::nullopt;
    name.resize(wcslen(name.c_str()));
    return name;
  }

  HMODULE library = nullptr;
  SpoolerCalls calls;
  std::vector<FinishedJob> left;  // the threads of finished jobs, waited for at the end
};

namespace {

// What every job printed through the spooler shares: its thread, its label, the cause of its failure.
class SpooledJob : public PrinterDevice {
 public:
  SpooledJob(PrintSpooler::State& spooler, std::string label) : spooler_(spooler), label_(std::move(label)) {}
  std::string Label() const override { return label_; }
  std::string FailureCause() const override { return cause_; }

 protected:
  // Runs call (which tells whether it succeeded, its error code then set) on the job's thread under the
  // wait; a failure of the call is kOtherFailure with Windows' words.
  PrinterCondition Run(std::function<bool()> call, const PrinterWait& wait) {
    auto outcome = std::make_shared<CallOutcome>();
    PrinterCondition waited = thread_.Run([outcome, call = std::move(call)] {
      outcome->succeeded = call();
      outcome->error = GetLastError();
    }, wait);
    if (waited == PrinterCondition::kDeadline) {
      cause_ = label_ + ": the print system is left to finish the call, and the job may not arrive";
    }
    if (waited != PrinterCondition::kWritten || outcome->succeeded) return waited;
    cause_ = label_ + ": " + SystemMessage(outcome->error);
    return PrinterCondition::kOtherFailure;
  }

  // Ends the job's thread after its last call (the end of the document or its abort, and the release of
  // the handles), which is left to finish; the program waits for it at its end.
  void Finish(JobCall last) { spooler_.Leave(thread_.Finish(std::move(last))); }

  PrintSpooler::State& spooler_;
  std::string label_;
  std::string cause_;

 private:
  JobThread thread_;
};

// One raw job: the bytes kept in blocks and handed to the spooler as they are.
class RawPrinter final : public SpooledJob {
 public:
  RawPrinter(PrintSpooler::State& spooler, HANDLE printer, std::string label)
      : SpooledJob(spooler, std::move(label)), printer_(printer) {}
  ~RawPrinter() override {
    if (printer_ == nullptr) return;
    // What was handed over is printed, as a spooler given up on prints its input.
    Finish([calls = spooler_.calls, printer = printer_] {
      calls.end_doc_printer(printer);
      calls.close_printer(printer);
    });
  }

  PrinterCondition WriteByte(uint8_t byte, const PrinterWait& wait) override {
    block_.push_back(static_cast<char>(byte));
    return block_.size() >= kSpoolBlock ? HandOver(wait) : PrinterCondition::kWritten;
  }
  PrinterCondition Close(const PrinterWait& wait) override;

 private:
  PrinterCondition HandOver(const PrinterWait& wait);

  HANDLE printer_;
  std::string block_;
};

// Hands the kept bytes to the spooler.
PrinterCondition RawPrinter::HandOver(const PrinterWait& wait) {
  auto block = std::make_shared<std::string>(std::exchange(block_, {}));
  return Run([calls = spooler_.calls, printer = printer_, block] {
    DWORD written = 0;
    BOOL handed = calls.write_printer(printer, block->data(), static_cast<DWORD>(block->size()), &written);
    if (handed && written != block->size()) SetLastError(ERROR_WRITE_FAULT);
    return handed && written == block->size();
  }, wait);
}

PrinterCondition RawPrinter::Close(const PrinterWait& wait) {
  if (!block_.empty()) {
    PrinterCondition handed = HandOver(wait);
    if (handed != PrinterCondition::kWritten) return handed;
  }
  PrinterCondition ended = Run([calls = spooler_.calls, printer = printer_] {
    return calls.end_doc_printer(printer) != FALSE;
  }, wait);
  if (ended != PrinterCondition::kWritten) return ended;
  HANDLE printer = std::exchange(printer_, nullptr);
  Finish([calls = spooler_.calls, printer] { calls.close_printer(printer); });
  return PrinterCondition::kWritten;
}

// Where the text of a page job stands and how it is laid out on the sheet.
struct PageLayout {
  int cell_width = 1;        // device units per column (12 to the inch)
  int line_height = 1;       // device units per line (8 to the inch)
  int lines_per_page = 1;
  int column = 0;
  int line = 0;
  bool printed = false;      // at least one page went out
  std::wstring run;          // glyphs of the current line not yet kept, from run_column on
  int run_column = 0;
};

// A piece of text at its place on the sheet.
struct TextRun {
  int x;
  int y;
  std::wstring glyphs;
};

// The handles of a page job, used by its thread only once the job is open.
struct PageHandles {
  HDC dc;
  HFONT font;
};

// One job printed as pages through the printer's device context: each sheet is laid out in memory and
// drawn in one call of the job's thread.
class PagePrinter final : public SpooledJob {
 public:
  PagePrinter(PrintSpooler::State& spooler, PageHandles handles, PageLayout layout, std::string label)
      : SpooledJob(spooler, std::move(label)), handles_(handles), layout_(layout) {}
  ~PagePrinter() override {
    if (handles_.dc == nullptr) return;
    Finish([handles = handles_] {
      AbortDoc(handles.dc);
      DeleteDC(handles.dc);
      DeleteObject(handles.font);
    });
  }

  PrinterCondition WriteByte(uint8_t byte, const PrinterWait& wait) override;
  PrinterCondition Close(const PrinterWait& wait) override;
  bool PrintsAsPages() const override { return true; }

 private:
  void KeepRun();
  PrinterCondition EndSheet(const PrinterWait& wait);

  PageHandles handles_;
  PageLayout layout_;
  std::vector<TextRun> sheet_;  // what the sheet being laid out holds; nothing: no sheet started
};

// Keeps the glyphs of the current line for the sheet.
void PagePrinter::KeepRun() {
  PageLayout& at = layout_;
  if (at.run.empty()) return;
  sheet_.push_back({at.run_column * at.cell_width, at.line * at.line_height, std::exchange(at.run, {})});
}

// Draws the sheet laid out so far, when it holds anything: a page holding nothing is never started.
PrinterCondition PagePrinter::EndSheet(const PrinterWait& wait) {
  KeepRun();
  if (sheet_.empty()) return PrinterCondition::kWritten;
  auto sheet = std::make_shared<std::vector<TextRun>>(std::exchange(sheet_, {}));
  layout_.printed = true;
  return Run([handles = handles_, sheet] {
    if (StartPage(handles.dc) <= 0) return false;
    SelectObject(handles.dc, handles.font);
    SetBkMode(handles.dc, TRANSPARENT);
    SetTextAlign(handles.dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
    for (const TextRun& run : *sheet) {
      if (!TextOutW(handles.dc, run.x, run.y, run.glyphs.data(), static_cast<int>(run.glyphs.size()))) return false;
    }
    return EndPage(handles.dc) > 0;
  }, wait);
}

PrinterCondition PagePrinter::WriteByte(uint8_t byte, const PrinterWait& wait) {
  PageLayout& at = layout_;
  switch (byte) {
    case '\r': KeepRun(); at.column = 0; break;
    case '\n':
      KeepRun();
      if (++at.line >= at.lines_per_page) {
        at.line = 0;
        return EndSheet(wait);
      }
      break;
    case '\f':
      KeepRun();
      at.line = 0;
      at.column = 0;
      return EndSheet(wait);
    case '\t': KeepRun(); at.column = (at.column / 8 + 1) * 8; break;
    case '\b': KeepRun(); at.column = at.column > 0 ? at.column - 1 : 0; break;
    default:
      if (byte < 32 || byte == 127) break;  // other controls move nothing on the sheet
      if (at.run.empty()) at.run_column = at.column;
      at.run.push_back(static_cast<wchar_t>(Cp437ToUnicode(byte)));
      ++at.column;
  }
  return PrinterCondition::kWritten;
}

PrinterCondition PagePrinter::Close(const PrinterWait& wait) {
  PrinterCondition drawn = EndSheet(wait);
  if (drawn != PrinterCondition::kWritten) return drawn;
  PageHandles handles = handles_;
  if (layout_.printed) {
    PrinterCondition ended = Run([handles] { return EndDoc(handles.dc) > 0; }, wait);
    if (ended != PrinterCondition::kWritten) return ended;
  }
  handles_.dc = nullptr;
  // Nothing to print: no sheet at all, the document given up.
  Finish([handles, printed = layout_.printed] {
    if (!printed) AbortDoc(handles.dc);
    DeleteDC(handles.dc);
    DeleteObject(handles.font);
  });
  return PrinterCondition::kWritten;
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

PrintSpooler::PrintSpooler() : state_(std::make_unique<State>()) {}

PrintSpooler::~PrintSpooler() = default;

std::unique_ptr<PrinterDevice> PrintSpooler::OpenRaw(const std::string& name, const std::string& label,
                                                     std::string& cause) {
  if (!state_->Load(cause)) return nullptr;
  const SpoolerCalls& calls = state_->calls;
  std::wstring wide_name = WideFromUtf8(name);
  HANDLE printer = nullptr;
  if (!calls.open_printer(wide_name.data(), &printer, nullptr)) {
    cause = SystemMessage(GetLastError());
    return nullptr;
  }
  DOC_INFO_1W document{const_cast<wchar_t*>(L"NUMORA"), nullptr, const_cast<wchar_t*>(L"RAW")};
  if (calls.start_doc_printer(printer, 1, reinterpret_cast<BYTE*>(&document)) == 0) {
    cause = SystemMessage(GetLastError());
    calls.close_printer(printer);
    return nullptr;
  }
  return std::make_unique<RawPrinter>(*state_, printer, label);
}

std::unique_ptr<PrinterDevice> PrintSpooler::OpenPages(const std::string& name, const std::string& label,
                                                       std::string& cause) {
  if (!state_->Load(cause)) return nullptr;
  const SpoolerCalls& calls = state_->calls;
  std::optional<std::wstring> printer = name.empty() ? state_->DefaultPrinter() : std::optional(WideFromUtf8(name));
  if (!printer) {
    cause = "no default printer is set (Settings, Printers & scanners)";
    return nullptr;
  }
  // The printer is looked up by the spooler first: CreateDCW does not say why it fails.
  HANDLE found = nullptr;
  if (!calls.open_printer(printer->data(), &found, nullptr)) {
    cause = SystemMessage(GetLastError());
    return nullptr;
  }
  calls.close_printer(found);
  HDC dc = CreateDCW(L"WINSPOOL", printer->c_str(), nullptr, nullptr);
  if (dc == nullptr) {
    cause = "Windows could not prepare the printer for drawing (its driver)";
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
  return std::make_unique<PagePrinter>(*state_, PageHandles{dc, font}, layout, label);
}
