// The terminal session of the console: which terminals are the display and the keyboard, the keyboard's raw
// mode, the alternate screen, the display's size, giving the terminal back as found on every way out, and
// the signals that ask for the end.
#pragma once

#include <signal.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/console_session.h"
#include "platform/screen_image.h"
#include "platform/shared/vt/renderer.h"

// The terminals of the program: file descriptors, -1 for none.
struct TerminalFds {
  int display = -1;   // where the display is drawn: the terminal on standard output, else the one on standard input
  int keyboard = -1;  // standard input when it is a terminal; put in raw mode while the session is open
  bool stdin_is_console = false;   // StdinIsConsole
  bool stdout_is_console = false;  // StdoutIsConsole
};

// The size of a terminal in character cells.
struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

// Finds the display and the keyboard among the standard streams.
TerminalFds FindTerminals();

// The render options for the terminal of the given size from COLORTERM, TERM, NO_COLOR, STY and the locale (the
// caller has called setlocale(LC_CTYPE, "")). The locale is UTF-8 when the C library's codeset is, or when
// the locale name in LC_ALL, LC_CTYPE or LANG (the first set) names UTF-8: a C library that cannot load that
// locale stays in the C locale, while the terminal still shows UTF-8.
RenderOptions RenderOptionsFromEnvironment(int rows, int columns);

// Why a terminal of that TERM (nullptr when TERM is not set) cannot show the program's screen: it declares
// that it cannot move the cursor (dumb, or no TERM at all); with what to do about it. Empty for any other.
std::string CursorIncapableCause(const char* term);

// The size of the terminal on fd, or nothing when it cannot be told (not a terminal, or a size of zero).
std::optional<TerminalSize> QueryTerminalSize(int fd);

// Opens the session: saves the keyboard's terminal modes and puts it in raw mode, asks a display that is
// also the keyboard for its cursor style and then for its device attributes (the sentinel of the replies),
// enters the display's alternate screen (not on the Linux console), turns on the meta-sends-escape mode
// (not on the Linux console), installs the signal handlers (those that note an end asked for, once, even
// without any terminal)
// and registers RestoreConsole with atexit. Without a display the size is 80 by 25; without any terminal
// nothing is touched.
// The caller has called setlocale(LC_CTYPE, "") (the render options read the locale's codeset).
// Fails (failure set) when the keyboard's modes cannot be read or set, or the display cannot be written,
// and, before anything is sent or set, with the cause when the display's TERM cannot move the cursor
// (CursorIncapableCause).
struct TerminalFound : ConsoleFound {
  RenderOptions render;  // how the display draws here (colours, UTF-8, Linux console, size)
};
TerminalFound OpenConsole(TerminalFds fds);

// Gives the terminal back as found (after SIGHUP, when it has hung up, only its keyboard's modes), after waiting
// at most a second for the sentinel of the replies when it
// has not come (reading and dropping what the keyboard sends): default colours, the cursor shape (the style the terminal reported, else
// the default) and visibility, the meta-sends-escape mode, the main screen (on the Linux console a cleared
// screen with the cursor at the top left), the keyboard's saved modes.
// Idempotent and async-signal-safe; does nothing when no session is open. A terminal that can no longer be
// written is given back as far as it can be.
void RestoreConsole();

// True while the session waits for the terminal's replies to its questions: the sentinel has not come.
bool AwaitingTerminalReplies();

// Reads the replies among bytes that came from the keyboard, in the order they came: the cursor style the
// terminal reports is given back at the end instead of the default style, and the sentinel ends the wait.
// Does nothing once the sentinel has come, the session has ended, or when the terminal was not asked.
void ReadTerminalReplies(std::string_view bytes);

// The end that a signal asked for (SIGINT: the interrupt, SIGTERM, SIGHUP: the terminal hung up), once:
// the first such signal, noted by its handler since the first OpenConsole, with 128 plus its number as the
// exit status. A second such signal ends the program at once, with the terminal given back.
EndAsked TakeEndSignal();
// True while such a signal has come and has not been taken. A wait looks at it with those signals blocked
// (AddEndSignals) and unblocks them only in the wait itself, so that one coming later cuts the wait short.
bool EndSignalPending();
void AddEndSignals(sigset_t& set);
// Waits until fd can be read (or has ended or failed); false, at once, when an end signal is pending or
// comes meanwhile.
bool WaitReadable(int fd);

// True once after each change of the terminal's size (SIGWINCH) and after the program was continued from a
// stop (SIGCONT): the display must be drawn again in full at the size QueryTerminalSize tells.
bool TakeWindowChange();
