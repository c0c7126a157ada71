// The console's edges, as the services see them: standard output and standard error, the display and
// the byte sink a terminal display writes to, the keys and the break watch. Each system's folder
// implements them (src/platform/posix/ on Linux); tests implement them with fakes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen_image.h"

// The system's standard output stream as it is: every byte given is written at once, in order, or the
// system's words say why it could not be.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  // Writes all of bytes; false, with the system's words for why in cause, when it cannot.
  virtual bool WriteAll(std::string_view bytes, std::string& cause) = 0;
};

// Standard output as a byte stream. Bytes are kept in order and reach the stream at Flush.
class StandardOutput {
 public:
  virtual ~StandardOutput() = default;
  virtual void Write(std::string_view bytes) = 0;
  // Sends what was written; called before every wait for a key and at the end. Raises "Device I/O
  // error" when the stream can no longer be written.
  virtual void Flush() = 0;
  // Why the stream could not be written, in the system's words (empty when it could, or nothing is known).
  virtual std::string FailureCause() const { return {}; }
};

// Standard error: the causes in plain words. Written at once; a standard error that cannot be written
// changes nothing, since there is nobody left to tell.
class StandardError {
 public:
  virtual ~StandardError() = default;
  virtual void Write(std::string_view bytes) = 0;
  // True when what reads this stream (the user's terminal) takes UTF-8, the locale's character set: it
  // decides which bytes of a line are control characters there.
  virtual bool ShowsUtf8() const = 0;
};

// Where a terminal display sends its bytes: the terminal, in one piece per update.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Sends all of bytes, waiting while the terminal cannot take more; false once it has gone.
  virtual bool Send(std::string_view bytes) = 0;
};

// The display that shows the screen model. With no console display every call does nothing.
class Display {
 public:
  virtual ~Display() = default;
  // Brings the display up to date with the screen model (only what changed is sent).
  virtual void Show(const ScreenImage& screen) = 0;
  // Sounds the console bell (a byte 7 on the display's terminal).
  virtual void Bell() = 0;
  // Hides the terminal's cursor at once, where the screen model no longer shows the cursor mark (an
  // answer was accepted: the program works until its next wait), without waiting for the next update.
  virtual void HideCursor() {}
  // The program is about to leave its screen: an update the user would never see need not be sent.
  virtual void BeginLeaving() {}
  // Takes the display's new size (the window was resized); the next Show draws everything that fits.
  virtual void Resize(int /*rows*/, int /*columns*/) {}
};

// The PC keys that are not character codes.
enum class KeyName : uint8_t {
  kCharacter,  // a character code 0..255 in Key::code (Enter 13, Backspace 8, Esc 27, Tab 9, Ctrl-C 3, ...)
  kUp, kDown, kLeft, kRight,
  kHome, kEnd, kPageUp, kPageDown,
  kInsert, kDelete,
  kCtrlLeft, kCtrlRight, kCtrlHome, kCtrlEnd, kCtrlPageUp, kCtrlPageDown,
  kShiftTab,
  kFunction,          // F1 to F12 unmodified (code: 1..12)
  kModifiedFunction,  // Shift, Ctrl or Alt with F1 to F12
  kAltLetter,         // Alt with a letter (code: the letter)
  kAltDigit,          // Alt with a digit, - or = (code: the character)
  kCtrlPrintScreen,
  kCtrl2,
  kBreak,             // Ctrl-Break
  kEndOfInput,        // redirected standard input has ended
  kEndAsked,          // the wait for a key was cut short: an end was asked for from outside (EndAsked)
  kOther,             // any other key: ignored without a sound
};

struct Key {
  KeyName name = KeyName::kCharacter;
  uint8_t code = 0;
  bool operator==(const Key&) const = default;
};

constexpr Key CharacterKey(uint8_t code) { return Key{KeyName::kCharacter, code}; }

// An end of the program asked for from outside it, as the system noted it: the interrupt (the break asked
// for from the shell), a request to end, the terminal hung up; with the exit status the system's shells
// expect after it.
struct EndAsked {
  enum class Kind : uint8_t { kNone, kInterrupt, kTerminate, kHangUp };
  Kind kind = Kind::kNone;
  int exit_status = 0;
};

// The keyboard, or the bytes of redirected standard input (each byte the key of the same code).
class KeySource {
 public:
  virtual ~KeySource() = default;
  // True when a key can be taken at once, without waiting.
  virtual bool KeyWaiting() = 0;
  // Takes the next key, waiting as long as needed; kEndOfInput when redirected input has ended.
  virtual Key ReadKey() = 0;
  // Discards every key typed ahead.
  virtual void DiscardTypeAhead() = 0;
};

// The keyboard as the waits on a printer watch it, so that the break ends such a wait at once.
class BreakWatch {
 public:
  virtual ~BreakWatch() = default;
  // True while there are typed keys to watch (not for redirected input, nor once the keyboard has ended).
  virtual bool Watching() = 0;
  // Takes the keys typed so far, keeping them for line input: true when the break is among them.
  virtual bool BreakTyped() = 0;
};

// No display: standard output and standard input are both redirected.
class NoDisplay : public Display {
 public:
  void Show(const ScreenImage&) override {}
  void Bell() override {}
};
