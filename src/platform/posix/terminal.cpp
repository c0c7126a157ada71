// The terminal session: finding the display and the keyboard, raw keyboard mode, the alternate screen, and
// giving the terminal back on every way out (normal end, atexit, the ending and crash signals, a stop, a
// continue in the background); the signals that ask for the end (SIGINT, SIGTERM, SIGHUP) noted for the
// program to take.
//
// Besides the renderer's start and restore sequences, the session sends to a terminal that is both the
// display and the keyboard (not the Linux console, whose keyboard sends ESC first anyway and which has no
// such strings):
//   CSI ? 1036 s, CSI ? 1036 h   save xterm's meta-sends-escape mode, turn it on: Alt with a key arrives as
//                                ESC and the key (start)
//   ESC P $ q SP q ESC \         ask for the cursor style in force (DECRQSS for DECSCUSR), first in the
//                                start-up write, before the alternate screen is entered (a terminal that keeps
//                                a cursor per screen answers for the screen the user comes back to); the
//                                reply ESC P 1 $ r N SP q ESC \ comes among the keys, whenever it comes
//                                (not inside GNU screen, which shows such a string on the terminal outside)
//   CSI c                        Primary Device Attributes, right after the question: every VT100-style
//                                terminal answers CSI ? ... c, and answers in order, so that answer says that
//                                all replies are in (the sentinel). Start-up never waits for it; the end waits
//                                for it, reading and dropping replies, for at most a second, so that no reply
//                                lands in the shell
//   CSI ? 1036 r                 put the meta-sends-escape mode back as saved (end)
//   CSI N SP q                   the cursor style the reply told, after the renderer's reset (end); a
//                                terminal that has not answered keeps the reset, the default style
#include "platform/posix/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/posix/std_streams.h"
#include "platform/posix/write_all.h"
#include "platform/shared/vt/terminal_replies.h"

namespace {

// Signals that end the program at once: the terminal is given back, then the signal ends it with its
// default action (so the exit status tells the signal).
constexpr int kEndingSignals[] = {SIGQUIT};
// Signals that ask the program to end (the interrupt from the shell, a request to end, the terminal hung
// up): noted, and taken by the program at its next look at the keys or wait; a second one ends it at once.
constexpr int kEndAskingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

constexpr size_t kMaxSequenceBytes = 96;

constexpr std::string_view kKeyboardStart = "\x1b[?1036s\x1b[?1036h";
// The questions to the terminal: the cursor style, then the sentinel.
constexpr std::string_view kQuestions = "\x1bP$q q\x1b\\\x1b[c";
constexpr std::string_view kKeyboardRestore = "\x1b[?1036r";

// What the signal handlers need, all set before a session counts as open. Only plain data: the handlers
// use it with nothing but write, poll, read, clock_gettime, tcsetattr, sigaction, sigprocmask and raise.
struct SessionState {
  int display_fd = -1;
  int keyboard_fd = -1;
  termios saved_modes{};  // the keyboard's modes as found
  termios raw_modes{};    // the keyboard's modes while the session is open
  char start[kMaxSequenceBytes] = {};
  size_t start_length = 0;
  char restore[kMaxSequenceBytes] = {};
  size_t restore_length = 0;
  bool asks_terminal = false;  // the display is the keyboard's terminal: the session's own sequences go there
  bool asks_questions = false;  // the start asks the terminal questions, whose replies come among the keys
  std::string_view display_restore;  // the renderer's restore sequence (a constant)
  ReplyScanner replies;        // the terminal's replies among the keyboard's bytes, until the sentinel
};

SessionState state;
volatile sig_atomic_t session_open = 0;    // the terminal is in the program's modes and not yet given back
volatile sig_atomic_t awaiting_replies = 0;  // questions were asked and their sentinel has not come
volatile sig_atomic_t window_changed = 0;  // SIGWINCH or SIGCONT came since TakeWindowChange last looked
// The program's screen was left while the program was stopped or in the background: it is taken again
// once the program is continued in the terminal's foreground.
volatile sig_atomic_t awaiting_foreground = 0;
volatile sig_atomic_t end_signal = 0;      // the first signal that asked for the end, 0 for none
volatile sig_atomic_t end_signal_taken = 0;  // the program has taken it
bool exit_handler_registered = false;

// A terminal that takes no byte for this long while the session starts, ends or comes back is given up.
constexpr int kTerminalWaitMs = 1000;
// How long the end waits for the sentinel of the replies.
constexpr int kRepliesWaitMs = 1000;

// Writes a kept sequence to the terminal; false when it cannot take it. Async-signal-safe.
bool WriteSequence(int fd, const char* bytes, size_t length) {
  return WriteAll(fd, std::string_view(bytes, length), kTerminalWaitMs);
}

// Sets the keyboard's modes, retrying when interrupted. Async-signal-safe.
bool SetModes(int fd, const termios& modes) {
  while (tcsetattr(fd, TCSANOW, &modes) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// The raw modes of the keyboard: every key as its bytes at once, no echo, no signal, flow control or
// line-end keys; output processing stays as found (the display sends explicit cursor movements).
termios RawModes(termios modes) {
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

// Keeps a sequence in the session's own storage, for the signal handlers.
void KeepSequence(std::string_view sequence, char* storage, size_t& length) {
  length = std::min(sequence.size(), kMaxSequenceBytes);
  std::memcpy(storage, sequence.data(), length);
}

// Appends bytes to a kept sequence, as far as its storage reaches. Async-signal-safe.
void AppendSequence(std::string_view bytes, char* storage, size_t& length) {
  size_t count = std::min(bytes.size(), kMaxSequenceBytes - length);
  std::memcpy(storage + length, bytes.data(), count);
  length += count;
}

// Keeps the bytes that give the terminal back: the renderer's, then the session's own, with the cursor
// style the terminal told (-1: none). Async-signal-safe.
void KeepRestoreSequence(int found_cursor_style) {
  state.restore_length = 0;
  AppendSequence(state.display_restore, state.restore, state.restore_length);
  if (!state.asks_terminal) return;
  AppendSequence(kKeyboardRestore, state.restore, state.restore_length);
  if (found_cursor_style < 0) return;
  char style[6] = {'\x1b', '['};
  size_t length = 2;
  if (found_cursor_style >= 10) style[length++] = static_cast<char>('0' + found_cursor_style / 10 % 10);
  style[length++] = static_cast<char>('0' + found_cursor_style % 10);
  style[length++] = ' ';
  style[length++] = 'q';
  AppendSequence(std::string_view(style, length), state.restore, state.restore_length);
}

// Reads the replies among bytes from the keyboard: the cursor style goes into the restore sequence, and
// the sentinel ends the wait for replies (the bytes after it are keys). Async-signal-safe.
void ScanReplies(const char* bytes, size_t length) {
  for (size_t i = 0; i < length && awaiting_replies != 0; ++i) {
    ReplyScanner::Found found = state.replies.Take(static_cast<uint8_t>(bytes[i]));
    if (found == ReplyScanner::Found::kCursorStyle) KeepRestoreSequence(state.replies.cursor_style());
    if (found == ReplyScanner::Found::kSentinel) awaiting_replies = 0;
  }
}

// Milliseconds of the monotonic clock. Async-signal-safe.
int64_t MonotonicMs() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Before the terminal is given back: reads and drops what the keyboard sends until the sentinel of the
// replies has come, for at most kRepliesWaitMs, so that no reply lands in the shell. Async-signal-safe.
void AwaitReplies() {
  const int64_t deadline = MonotonicMs() + kRepliesWaitMs;
  while (awaiting_replies != 0 && state.keyboard_fd >= 0) {
    int64_t left = deadline - MonotonicMs();
    if (left <= 0) break;
    pollfd waiting{state.keyboard_fd, POLLIN, 0};
    int ready = poll(&waiting, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char block[256];
    ssize_t count = read(state.keyboard_fd, block, sizeof block);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) break;  // the terminal has hung up
    ScanReplies(block, static_cast<size_t>(count));
  }
  awaiting_replies = 0;
}

// True when the terminal on fd has hung up. Async-signal-safe.
bool HungUp(int fd) {
  if (fd < 0) return false;
  pollfd line{fd, POLLOUT, 0};
  return poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR)) != 0;
}

// True when the two descriptors are the same terminal device.
bool SameTerminal(int a, int b) {
  struct stat first {}, second {};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode) &&
         first.st_rdev == second.st_rdev;
}

// Writes the start sequence: the questions, whose replies are then awaited, and the program's screen. The
// same at start and after a stop (the user may have changed the cursor style meanwhile). Async-signal-safe.
bool WriteStart() {
  if (state.asks_questions) {
    state.replies = ReplyScanner{};
    awaiting_replies = 1;
  }
  return WriteSequence(state.display_fd, state.start, state.start_length);
}

// Puts the terminal into the program's modes again after a stop: raw keyboard, the program's screen,
// and a full repaint. Async-signal-safe.
void Reenter() {
  if (state.keyboard_fd >= 0 && !SetModes(state.keyboard_fd, state.raw_modes)) return;
  session_open = 1;
  if (state.display_fd >= 0 && !WriteStart()) return;
  window_changed = 1;
}

// True when the program may take its terminal: it is in the terminal's foreground process group, or the
// terminal is not its controlling terminal (no job control on it). Async-signal-safe.
bool InForeground() {
  int fd = state.keyboard_fd >= 0 ? state.keyboard_fd : state.display_fd;
  if (fd < 0) return true;
  pid_t foreground = tcgetpgrp(fd);
  return foreground < 0 || foreground == getpgrp();
}

// Continued in the background (the shell holds the terminal): the program's screen is left, its modes are
// the shell's to keep, and the program stops until it is brought to the foreground; the continue that
// brings it there takes the terminal again. With every signal blocked, a terminal write from the
// background goes through. Async-signal-safe.
void WaitForForeground() {
  if (session_open != 0) {
    sigset_t all, previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    session_open = 0;
    if (state.display_fd >= 0) WriteSequence(state.display_fd, state.restore, state.restore_length);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
  }
  awaiting_foreground = 1;
  // Stopped as a background job that wants its terminal, unless the end was asked for: the program then
  // goes on to its end, which writes nothing more to the terminal.
  if (end_signal == 0) raise(SIGTTOU);
}

// Continued after a stop: in the foreground the terminal is taken again, else the foreground is awaited.
void TakeTerminalBack() {
  if (!InForeground()) {
    WaitForForeground();
    return;
  }
  awaiting_foreground = 0;
  Reenter();
}

// An ending or crash signal: the terminal is given back, then the signal ends the program as it would
// have (the handler was reset to the default action on entry).
void OnEndingSignal(int signal_number) {
  RestoreConsole();
  raise(signal_number);
}

// A signal that asks for the end: noted for the program to take. A second one ends the program at once,
// with the terminal given back, as an ending signal does.
void OnEndAsked(int signal_number) {
  if (end_signal == 0) {
    end_signal = signal_number;
    return;
  }
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  RestoreConsole();
  raise(signal_number);  // delivered, with its default action, once this handler returns
}

// A stop asked for by SIGTSTP: the terminal is given back while the program is stopped and taken again
// when it is continued in the foreground (by OnContinue, which runs as the program continues).
void OnStop(int) {
  int saved_errno = errno;
  if (session_open != 0) awaiting_foreground = 1;
  RestoreConsole();
  struct sigaction stop_default = {};
  stop_default.sa_handler = SIG_DFL;
  sigemptyset(&stop_default.sa_mask);
  struct sigaction own = {};
  sigaction(SIGTSTP, &stop_default, &own);
  sigset_t stop_only, previous;
  sigemptyset(&stop_only);
  sigaddset(&stop_only, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop_only, &previous);
  raise(SIGTSTP);  // the program stops here until SIGCONT
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  sigaction(SIGTSTP, &own, nullptr);
  errno = saved_errno;
}

// Continued after a stop, also one the program did not see (SIGSTOP): the shell may have changed the
// modes, so in the foreground they are set again and the display repainted; in the background the
// program waits to be brought to the foreground.
void OnContinue(int) {
  int saved_errno = errno;
  if (session_open != 0 || awaiting_foreground != 0) TakeTerminalBack();
  errno = saved_errno;
}

void OnWindowChange(int) { window_changed = 1; }

// Installs a handler; a signal the program was started with ignored stays ignored when keep_ignored.
void Install(int signal_number, void (*handler)(int), int flags, bool keep_ignored) {
  struct sigaction current = {};
  if (sigaction(signal_number, nullptr, &current) == 0 && keep_ignored && current.sa_handler == SIG_IGN) return;
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal_number, &action, nullptr);
}

// Installs the handlers of every signal the session answers.
void InstallHandlers() {
  for (int signal_number : kEndingSignals) Install(signal_number, OnEndingSignal, SA_RESETHAND | SA_NODEFER, true);
  for (int signal_number : kCrashSignals) Install(signal_number, OnEndingSignal, SA_RESETHAND | SA_NODEFER, false);
  Install(SIGTSTP, OnStop, SA_RESTART, true);
  Install(SIGCONT, OnContinue, SA_RESTART, false);
  Install(SIGWINCH, OnWindowChange, SA_RESTART, false);
}

// The terminal on standard input as a descriptor that can be written: standard input itself when it is
// open for reading and writing (as a login terminal is), else the same terminal opened again for writing.
int WritableKeyboardTerminal() {
  int flags = fcntl(STDIN_FILENO, F_GETFL);
  if (flags != -1 && (flags & O_ACCMODE) == O_RDWR) return STDIN_FILENO;
  const char* name = ttyname(STDIN_FILENO);
  int fd = name != nullptr ? open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC) : -1;
  return fd >= 0 ? fd : STDIN_FILENO;
}

}  // namespace

TerminalFds FindTerminals() {
  TerminalFds fds;
  fds.stdin_is_console = isatty(STDIN_FILENO) == 1;
  fds.stdout_is_console = isatty(STDOUT_FILENO) == 1;
  if (fds.stdout_is_console) {
    fds.display = STDOUT_FILENO;
  } else if (fds.stdin_is_console) {
    fds.display = WritableKeyboardTerminal();
  }
  if (fds.stdin_is_console) fds.keyboard = STDIN_FILENO;
  return fds;
}


RenderOptions RenderOptionsFromEnvironment(int rows, int columns) {
  TerminalTraits traits{std::getenv("TERM"), std::getenv("COLORTERM"), std::getenv("NO_COLOR")};
  traits.utf8 = LocaleIsUtf8();
  traits.gnu_screen = std::getenv("STY") != nullptr;
  return RenderOptionsFor(rows, columns, traits);
}

std::string CursorIncapableCause(const char* term) {
  constexpr std::string_view kWhatToDo =
      ": run numora in a terminal such as xterm, or redirect both standard input and standard output";
  if (term == nullptr || term[0] == '\0') return "TERM is not set, so the terminal cannot move the cursor" + std::string(kWhatToDo);
  if (std::strcmp(term, "dumb") == 0) return "TERM=dumb cannot move the cursor" + std::string(kWhatToDo);
  return {};
}

std::optional<TerminalSize> QueryTerminalSize(int fd) {
  winsize size = {};
  if (fd < 0 || ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
  return TerminalSize{size.ws_row, size.ws_col};
}

TerminalFound OpenConsole(TerminalFds fds) {
  for (int signal_number : kEndAskingSignals) Install(signal_number, OnEndAsked, SA_RESTART, true);
  TerminalFound session;
  // A terminal that cannot move the cursor gets no byte at all: not even a question.
  if (fds.display >= 0) {
    if (std::string cause = CursorIncapableCause(std::getenv("TERM")); !cause.empty()) {
      session.failure = std::move(cause);
      return session;
    }
  }
  session.stdin_is_console = fds.stdin_is_console;
  session.stdout_is_console = fds.stdout_is_console;
  TerminalSize size = QueryTerminalSize(fds.display).value_or(TerminalSize{kGridRows, kGridColumns});
  session.render = RenderOptionsFromEnvironment(size.rows, size.columns);
  if (fds.display >= 0) session.display = DisplaySize{size.rows, size.columns, "the terminal"};
  if (fds.display < 0 && fds.keyboard < 0) return session;  // no terminal: 80 by 25, nothing to set up

  RestoreConsole();  // a session opened again gives the earlier one back first
  state.display_fd = fds.display;
  state.keyboard_fd = fds.keyboard;
  if (fds.keyboard >= 0) {
    if (tcgetattr(fds.keyboard, &state.saved_modes) != 0) {
      session.failure.emplace();
      return session;
    }
    state.raw_modes = RawModes(state.saved_modes);
  }
  // Only a terminal that is also the keyboard is asked: its reply must come back to the program.
  state.asks_terminal = !session.render.linux_console && fds.display >= 0 && fds.keyboard >= 0 &&
                        SameTerminal(fds.display, fds.keyboard);
  // GNU screen (STY names its session) writes a device control string's text to the terminal outside it.
  state.asks_questions = state.asks_terminal && std::getenv("STY") == nullptr;
  // The questions go first, while the terminal still shows the user's own screen.
  std::string start(state.asks_questions ? kQuestions : "");
  start += DisplayStartSequence(session.render);
  if (state.asks_terminal) start += kKeyboardStart;
  KeepSequence(start, state.start, state.start_length);
  state.display_restore = DisplayRestoreSequence(session.render);
  KeepRestoreSequence(-1);
  InstallHandlers();
  if (!exit_handler_registered) exit_handler_registered = std::atexit(RestoreConsole) == 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  session_open = 1;
  if ((fds.keyboard >= 0 && !SetModes(fds.keyboard, state.raw_modes)) || (fds.display >= 0 && !WriteStart())) {
    session.failure.emplace();
  }
  return session;
}

void RestoreConsole() {
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  if (session_open != 0) {
    session_open = 0;
    // After SIGHUP the terminal may be gone: one that has hung up is not written to, and no reply can come.
    if (end_signal == SIGHUP && HungUp(state.display_fd)) state.display_fd = -1;
    if (state.display_fd >= 0) AwaitReplies();
    // A display that can no longer be written is given up; the keyboard's modes are still put back.
    if (state.display_fd >= 0 && !WriteSequence(state.display_fd, state.restore, state.restore_length)) {
      state.display_fd = -1;
    }
    if (state.keyboard_fd >= 0 && !SetModes(state.keyboard_fd, state.saved_modes)) state.keyboard_fd = -1;
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

bool AwaitingTerminalReplies() { return session_open != 0 && awaiting_replies != 0; }

void ReadTerminalReplies(std::string_view bytes) {
  if (awaiting_replies == 0) return;
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  if (session_open != 0) ScanReplies(bytes.data(), bytes.size());
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

bool TakeWindowChange() {
  if (window_changed == 0) return false;
  window_changed = 0;
  return true;
}

EndAsked TakeEndSignal() {
  if (end_signal == 0 || end_signal_taken != 0) return {};
  end_signal_taken = 1;
  const int signal_number = end_signal;
  EndAsked asked;
  asked.kind = signal_number == SIGINT    ? EndAsked::Kind::kInterrupt
               : signal_number == SIGHUP ? EndAsked::Kind::kHangUp
                                         : EndAsked::Kind::kTerminate;
  asked.exit_status = 128 + signal_number;
  return asked;
}

bool EndSignalPending() { return end_signal != 0 && end_signal_taken == 0; }

void AddEndSignals(sigset_t& set) {
  for (int signal_number : kEndAskingSignals) sigaddset(&set, signal_number);
}

bool WaitReadable(int fd) {
  sigset_t ending, previous;
  sigemptyset(&ending);
  AddEndSignals(ending);
  sigprocmask(SIG_BLOCK, &ending, &previous);
  bool asked = false;
  while (!(asked = EndSignalPending())) {
    pollfd waiting{fd, POLLIN, 0};
    int ready = ppoll(&waiting, 1, nullptr, &previous);
    if (ready > 0 || (ready < 0 && errno != EINTR)) break;  // readable, ended or failed: the read tells
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return !asked;
}
