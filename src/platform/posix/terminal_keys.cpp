// The keyboard on a terminal: blocks of bytes read as they come, decoded into keys with the times of a
// monotonic clock, the end of input after a hang-up, size changes reported while a key is awaited, and the
// bytes read shown to the session while it awaits the terminal's replies.
#include "platform/posix/terminal_keys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "platform/posix/terminal.h"

namespace {

constexpr size_t kBlockBytes = 1024;
// What WaitReportingResize gives when a signal asking for the end cut the wait short (or came before it).
constexpr int kEndAskedWait = -2;

// Milliseconds of the monotonic clock.
int64_t NowMs() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

TerminalKeys::TerminalKeys(int keyboard_fd, int display_fd, bool utf8)
    : fd_(keyboard_fd), display_fd_(display_fd), decoder_(utf8) {}

bool TerminalKeys::KeyWaiting() {
  if (next_) return true;
  next_ = DecodeNext();
  if (!next_ && !ended_ && ReadBlock(0, false) != Fill::kNothing) next_ = DecodeNext();
  // Bytes of an unfinished key give a key within the Esc time; after the end, kEndOfInput comes at once.
  return next_.has_value() || decoder_.HasUnfinished() || ended_;
}

Key TerminalKeys::ReadKey() {
  while (true) {
    if (next_) {
      Key key = *next_;
      next_.reset();
      return key;
    }
    next_ = DecodeNext();
    if (next_) continue;
    if (ended_) return Key{KeyName::kEndOfInput, 0};
    int timeout_ms = -1;
    if (decoder_.HasUnfinished()) {
      timeout_ms =
          static_cast<int>(std::clamp<int64_t>(decoder_.Deadline() - NowMs(), 0, KeyDecoder::kReplyEscTimeoutMs));
    }
    if (ReadBlock(timeout_ms, true) == Fill::kEndAsked) return Key{KeyName::kEndAsked, 0};
  }
}

// The next key the decoder has.
std::optional<Key> TerminalKeys::DecodeNext() { return decoder_.Next(NowMs()); }

// While replies are expected the terminal's queue is read, not flushed: a reply in it must still be seen.
void TerminalKeys::DiscardTypeAhead() {
  if (decoder_.ExpectingReplies() || AwaitingTerminalReplies() || tcflush(fd_, TCIFLUSH) != 0) {
    while (!ended_ && ReadBlock(0, false) == Fill::kBytes) {
    }
  }
  decoder_.Reset();
  next_.reset();
}

// Waits up to timeout_ms for the keyboard and hands what it has to the decoder. End of input (a read of
// nothing, or an error such as EIO after the terminal hung up) ends every unfinished key.
TerminalKeys::Fill TerminalKeys::ReadBlock(int timeout_ms, bool report_resize) {
  pollfd waiting{fd_, POLLIN, 0};
  int ready = report_resize ? WaitReportingResize(waiting, timeout_ms) : poll(&waiting, 1, timeout_ms);
  if (ready == kEndAskedWait) return Fill::kEndAsked;
  if (ready == 0 || (ready < 0 && errno == EINTR)) return Fill::kNothing;
  if (ready > 0 && (waiting.revents & POLLNVAL) == 0) {
    char block[kBlockBytes];
    ssize_t count = read(fd_, block, sizeof block);
    if (count > 0) {
      std::string_view bytes(block, static_cast<size_t>(count));
      // While the session awaits the terminal's replies to its questions, they come among these bytes.
      if (AwaitingTerminalReplies()) {
        decoder_.ExpectReplies();
        ReadTerminalReplies(bytes);
      }
      decoder_.Feed(bytes, NowMs());
      return Fill::kBytes;
    }
    if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return Fill::kNothing;
  }
  ended_ = true;
  decoder_.Flush();
  return Fill::kEnded;
}

// Waits for the keyboard like poll, reporting size changes first; kEndAskedWait when a signal asking for the
// end has come. The signals of a change and of an end are blocked between the look at them and the wait, so
// one that comes in between cuts the wait short.
int TerminalKeys::WaitReportingResize(pollfd& waiting, int timeout_ms) {
  sigset_t wake, previous;
  sigemptyset(&wake);
  sigaddset(&wake, SIGWINCH);
  sigaddset(&wake, SIGCONT);
  AddEndSignals(wake);
  sigprocmask(SIG_BLOCK, &wake, &previous);
  if (EndSignalPending()) {
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return kEndAskedWait;
  }
  ReportResize();
  timespec timeout = {timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  int ready = ppoll(&waiting, 1, timeout_ms < 0 ? nullptr : &timeout, &previous);
  int saved_errno = errno;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  errno = saved_errno;
  return ready;
}

// Tells the resize handler the display's size when it changed or the program was continued after a stop.
void TerminalKeys::ReportResize() {
  if (!TakeWindowChange()) return;
  std::optional<TerminalSize> size = QueryTerminalSize(display_fd_);
  if (size && on_resize_) on_resize_(size->rows, size->columns);
}
