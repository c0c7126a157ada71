// The terminal session: finding the display and the keyboard, raw keyboard mode, the alternate screen, and
// giving the terminal back on every way out (normal end, atexit, the ending and crash signals, a stop).
//
// Besides the renderer's start and restore sequences, the session sends to a terminal that is both the
// display and the keyboard (not the Linux console, whose keyboard sends ESC first anyway and which has no
// such strings):
//   CSI ? 1036 s, CSI ? 1036 h   save xterm's meta-sends-escape mode, turn it on: Alt with a key arrives as
//                                ESC and the key (start)
//   ESC P $ q SP q ESC \         ask for the cursor style in force (DECRQSS for DECSCUSR), with the start;
//                                the reply ESC P 1 $ r N SP q ESC \ comes among the keys, whenever it comes
//                                (not inside GNU screen, which shows such a string on the terminal outside)
//   CSI ? 1036 r                 put the meta-sends-escape mode back as saved (end)
//   CSI N SP q                   the cursor style the reply told, after the renderer's reset (end); a
//                                terminal that has not answered keeps the reset
#include "platform/posix/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <strings.h>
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
#include <string>

#include "errors/run_time_error.h"
#include "platform/posix/write_all.h"

namespace {

// Signals that end the program: the terminal is given back, then the signal ends it with its default action
// (so the exit status tells the signal).
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// "Error during run-time initialization".
constexpr ErrorKey kInitializationFailed{kStartupGroup, 1};

constexpr size_t kMaxSequenceBytes = 96;

constexpr std::string_view kKeyboardStart = "\x1b[?1036s\x1b[?1036h";
constexpr std::string_view kCursorStyleQuery = "\x1bP$q q\x1b\\";
constexpr std::string_view kKeyboardRestore = "\x1b[?1036r";
constexpr int kLargestCursorStyle = 99;

// What the signal handlers need, all set before a session counts as open. Only plain data: the handlers
// read it with nothing but write, tcsetattr, sigaction, sigprocmask and raise.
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
  std::string_view display_restore;  // the renderer's restore sequence (a constant)
};

SessionState state;
volatile sig_atomic_t session_open = 0;    // the terminal is in the program's modes and not yet given back
volatile sig_atomic_t window_changed = 0;  // SIGWINCH or SIGCONT came since TakeWindowChange last looked
bool exit_handler_registered = false;

// A terminal that takes no byte for this long while the session starts, ends or comes back is given up.
constexpr int kTerminalWaitMs = 1000;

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

// Keeps the bytes that give the terminal back: the renderer's, then the session's own, with the cursor
// style found at start when the terminal told it.
void KeepRestoreSequence(std::optional<int> found_cursor_style) {
  std::string restore(state.display_restore);
  if (state.asks_terminal) {
    restore += kKeyboardRestore;
    if (found_cursor_style) restore += "\x1b[" + std::to_string(*found_cursor_style) + " q";
  }
  KeepSequence(restore, state.restore, state.restore_length);
}

// True when the two descriptors are the same terminal device.
bool SameTerminal(int a, int b) {
  struct stat first {}, second {};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode) &&
         first.st_rdev == second.st_rdev;
}

// Puts the terminal into the program's modes again after a stop: raw keyboard, the program's screen,
// and a full repaint. Async-signal-safe.
void Reenter() {
  if (state.keyboard_fd >= 0 && !SetModes(state.keyboard_fd, state.raw_modes)) return;
  session_open = 1;
  if (state.display_fd >= 0 && !WriteSequence(state.display_fd, state.start, state.start_length)) return;
  window_changed = 1;
}

// An ending or crash signal: the terminal is given back, then the signal ends the program as it would
// have (the handler was reset to the default action on entry).
void OnEndingSignal(int signal_number) {
  RestoreConsole();
  raise(signal_number);
}

// A stop asked for by SIGTSTP: the terminal is given back while the program is stopped and taken again
// when it is continued.
void OnStop(int) {
  int saved_errno = errno;
  bool was_open = session_open != 0;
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
  if (was_open) Reenter();
  errno = saved_errno;
}

// Continued after a stop the program did not see (SIGSTOP): the shell may have changed the modes, so
// they are set again and the display repainted.
void OnContinue(int) {
  int saved_errno = errno;
  if (session_open != 0) Reenter();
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

namespace {

// The locale name that governs the character set: LC_ALL, else LC_CTYPE, else LANG, the first one set and
// not empty; empty when none is.
std::string_view CharacterSetLocaleName() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return {};
}

}  // namespace

RenderOptions RenderOptionsFromEnvironment(int rows, int columns) {
  TerminalTraits traits{std::getenv("TERM"), std::getenv("COLORTERM"), std::getenv("NO_COLOR")};
  // A locale the C library could not load leaves it in the C locale; the name in the environment then still
  // says what the terminal shows (a statically linked C library often has no locales at all).
  const char* codeset = nl_langinfo(CODESET);
  traits.utf8 = (codeset != nullptr && CodesetIsUtf8(codeset)) || LocaleNameIsUtf8(CharacterSetLocaleName());
  return RenderOptionsFor(rows, columns, traits);
}

DisplayGeometry GeometryFor(int rows, int columns, const char* term) {
  bool known_terminal = term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
  bool large_enough = columns >= kGridColumns && rows >= kGridRows - 1;
  DisplayGeometry geometry{rows, columns, large_enough && known_terminal};
  std::string& cause = geometry.incapable_cause;
  if (!known_terminal) {
    cause = term == nullptr || term[0] == '\0' ? "TERM is not set, so the screen cannot be shown"
                                                : "TERM=dumb cannot show the screen";
  }
  if (!large_enough) {
    if (!cause.empty()) cause += '\n';
    cause += "the terminal is " + std::to_string(columns) + "x" + std::to_string(rows) + "; NUMORA needs at least " +
             std::to_string(kGridColumns) + "x" + std::to_string(kGridRows - 1);
  }
  return geometry;
}

std::optional<TerminalSize> QueryTerminalSize(int fd) {
  winsize size = {};
  if (fd < 0 || ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
  return TerminalSize{size.ws_row, size.ws_col};
}

ConsoleFound OpenConsole(TerminalFds fds) {
  ConsoleFound session;
  session.stdin_is_console = fds.stdin_is_console;
  session.stdout_is_console = fds.stdout_is_console;
  TerminalSize size = QueryTerminalSize(fds.display).value_or(TerminalSize{kGridRows, kGridColumns});
  session.render = RenderOptionsFromEnvironment(size.rows, size.columns);
  if (fds.display >= 0) session.geometry = GeometryFor(size.rows, size.columns, std::getenv("TERM"));
  if (fds.display < 0 && fds.keyboard < 0) return session;  // no terminal: 80 by 25, nothing to set up

  RestoreConsole();  // a session opened again gives the earlier one back first
  state.display_fd = fds.display;
  state.keyboard_fd = fds.keyboard;
  if (fds.keyboard >= 0) {
    if (tcgetattr(fds.keyboard, &state.saved_modes) != 0) RaiseError(kInitializationFailed);
    state.raw_modes = RawModes(state.saved_modes);
  }
  // Only a terminal that is also the keyboard is asked: its reply must come back to the program.
  state.asks_terminal = !session.render.linux_console && fds.display >= 0 && fds.keyboard >= 0 &&
                        SameTerminal(fds.display, fds.keyboard);
  // GNU screen (STY names its session) writes a device control string's text to the terminal outside it.
  bool inside_screen = std::getenv("STY") != nullptr;
  std::string start(DisplayStartSequence(session.render));
  if (state.asks_terminal) start += kKeyboardStart;
  if (state.asks_terminal && !inside_screen) start += kCursorStyleQuery;
  KeepSequence(start, state.start, state.start_length);
  state.display_restore = DisplayRestoreSequence(session.render);
  KeepRestoreSequence(std::nullopt);
  InstallHandlers();
  if (!exit_handler_registered) exit_handler_registered = std::atexit(RestoreConsole) == 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  session_open = 1;
  if (fds.keyboard >= 0 && !SetModes(fds.keyboard, state.raw_modes)) RaiseError(kInitializationFailed);
  if (fds.display >= 0 && !WriteSequence(fds.display, state.start, state.start_length)) {
    RaiseError(kInitializationFailed);
  }
  return session;
}

void RestoreConsole() {
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  if (session_open != 0) {
    session_open = 0;
    // A display that can no longer be written is given up; the keyboard's modes are still put back.
    if (state.display_fd >= 0 && !WriteSequence(state.display_fd, state.restore, state.restore_length)) {
      state.display_fd = -1;
    }
    if (state.keyboard_fd >= 0 && !SetModes(state.keyboard_fd, state.saved_modes)) state.keyboard_fd = -1;
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void KeepFoundCursorStyle(int style) {
  if (style < 0 || style > kLargestCursorStyle) return;
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  if (session_open != 0 && state.asks_terminal) KeepRestoreSequence(style);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

bool TakeWindowChange() {
  if (window_changed == 0) return false;
  window_changed = 0;
  return true;
}
