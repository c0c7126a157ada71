// The console session: what the system finds of the console at start (is standard output the console? is
// standard input? the display's size and what it can draw), the program's modes on it while the program
// runs, and the console given back as found on every way out. It hands out the display (drawn the system's
// way) and the keys.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/console_io.h"
#include "platform/screen_image.h"

// What the session found when it opened.
struct ConsoleFound {
  bool stdin_is_console = false;   // StdinIsConsole
  bool stdout_is_console = false;  // StdoutIsConsole
  DisplaySize display;             // the display's size (the program decides what it can show)
  // Set when the console could not be set up: why, in the system's words (empty when it has none). The
  // console is then to be given back at once.
  std::optional<std::string> failure;
};

class ConsoleSession {
 public:
  virtual ~ConsoleSession() = default;
  // Finds the console and puts it in the program's modes. Without a display the geometry is 80 by 25,
  // mode 9 capable. When the console cannot be set up, failure says so (the program then ends with "Error
  // during run-time initialization").
  virtual ConsoleFound Open() = 0;
  // Gives the console back as found. Idempotent; the system also calls it on every way out it sees
  // (signals, the end of the process).
  virtual void Restore() = 0;
  // The display once open, drawn the system's way (VT bytes to a terminal, or a console's cells by the
  // system's own calls); nullptr when there is none.
  virtual Display* ShownDisplay() = 0;
  // True when the console is a window of the program's own, which closes as soon as the program ends.
  virtual bool WindowClosesAtEnd() const { return false; }
  // Waits for one key on the console as given back (after Restore).
  virtual void AwaitKey() {}
  // The keys once open: the keyboard when standard input is the console, else the bytes of redirected
  // standard input, each the key of the same code.
  virtual KeySource& Keys() = 0;
  // True when the keys are typed at a keyboard (the waits on a printer then watch them for the break).
  virtual bool KeysTyped() const = 0;
  // Called while a key is awaited, after the display's size changed or the program came back from a stop:
  // the display must be drawn again in full at that size.
  virtual void SetResizeHandler(std::function<void(int rows, int columns)> on_resize) = 0;
  // The end asked for from outside the program since it started (a signal, a console event), once: noted
  // by the system as it comes, taken where the program looks at the keys or waits for them. A wait for a
  // key that such a request cuts short gives KeyName::kEndAsked. None on a system without such requests.
  virtual EndAsked TakeEndAsked() { return {}; }
};
