// Screen output on redirected standard output. Everything the program writes to the screen arrives here
// and leaves as bytes, in the order it was written:
// - print statements, prompts, "? " and messages: each code one byte, 13 and 10 each as 13 10, 0 dropped;
// - the bell: the byte 7;
// - an answer: line input copies the whole ended answer here, then 13 (see LineInputPolicy);
// - the error report and "*Break*": unchanged.
// The TextViewport stays as it is; the screen model keeps only what the answer editor echoes on a display.
#include "console/redirected_output.h"

#include "console/screen.h"

namespace {

// Screen bytes are handed to standard output in pieces of about this size.
constexpr size_t kBatchBytes = 4096;

constexpr int kTabStop = 8;
constexpr uint8_t kBell = 7;

}  // namespace

// The statement does nothing: there are no rows on standard output.
void RedirectedScreenOutput::SetTextViewport(int, int, SourceLocation) {}

// Puts one code on standard output: 13 and 10 as 13, 10; 0 dropped. The column counts the bytes since the
// last line end, a 9 moving it to the next multiple of 8.
void RedirectedScreenOutput::PutScreenChar(uint8_t code) {
  if (code == 0) return;
  if (code == 13 || code == 10) {
    pending_.append("\r\n");
    column_ = 0;
  } else {
    pending_.push_back(static_cast<char>(code));
    column_ = code == 9 ? (column_ / kTabStop + 1) * kTabStop : column_ + 1;
  }
  if (pending_.size() >= kBatchBytes) FlushPending();
}

// The byte 7, in order with the rest.
void RedirectedScreenOutput::Bell() {
  pending_.push_back(static_cast<char>(kBell));
  FlushPending();
}

void RedirectedScreenOutput::ConsoleWrite(std::string_view bytes) {
  FlushPending();
  out_.Write(bytes);
}

// Hands every pending byte to standard output, shows the echo on the display, and flushes.
void RedirectedScreenOutput::Refresh() {
  FlushPending();
  display_.Show(screen_);
  out_.Flush();
}

// Hands the pending bytes to standard output; the buffer is empty afterwards even when the write fails.
void RedirectedScreenOutput::FlushPending() {
  if (pending_.empty()) return;
  std::string bytes;
  bytes.swap(pending_);
  out_.Write(bytes);
}
