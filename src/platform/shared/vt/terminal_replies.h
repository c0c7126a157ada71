// The terminal's replies to the program's questions, read one byte at a time among the keys: a device control
// string ESC P ... ESC \ (the cursor style report ESC P 1 $ r N SP q ESC \ among them) and a control
// sequence CSI ? ... c, the answer to Primary Device Attributes, which the program asks last: the sentinel
// that says every reply is in. Pure, fixed memory and no allocation, so that a signal handler can use it.
#pragma once

#include <cstddef>
#include <cstdint>

// The body of one reply whose introducer (ESC P, or ESC [ ?) has been read. Nothing in a reply is a key:
// every byte up to its end is taken, control bytes too; only an ESC that does not end it breaks it off.
class ReplyReader {
 public:
  enum class Kind : uint8_t { kString, kSequence };
  enum class Read : uint8_t {
    kInside,       // the byte belongs to the reply, which goes on
    kEnded,        // the byte ended a reply that tells nothing the program asked for
    kCursorStyle,  // the byte ended the cursor style report; cursor_style() tells the style
    kSentinel,     // the byte ended CSI ? ... c: every reply is in
    kBrokenOff,    // an ESC inside the reply and this byte begin something else: both are read again
  };

  // Begins a reply after its introducer: ESC P (a string), ESC [ ? (a sequence).
  void Begin(Kind kind);
  Read Take(uint8_t byte);
  bool InReply() const { return state_ != State::kNone; }
  // The DECSCUSR parameter (0..99) of the last cursor style report.
  int cursor_style() const { return cursor_style_; }

 private:
  enum class State : uint8_t { kNone, kString, kSequence, kEscape };
  // The payload of a cursor style report, "1$r" and up to two digits and " q", fits in this.
  static constexpr size_t kPayloadRoom = 8;

  Read EndString();

  State state_ = State::kNone;
  Kind kind_ = Kind::kString;
  char payload_[kPayloadRoom] = {};
  size_t payload_length_ = 0;  // bytes of the payload kept; kPayloadRoom + 1 once it has grown longer
  int cursor_style_ = 0;
};

// Finds the replies among everything the keyboard sends: keys, and the replies with their introducers.
class ReplyScanner {
 public:
  enum class Found : uint8_t { kNothing, kCursorStyle, kSentinel };
  Found Take(uint8_t byte);
  int cursor_style() const { return reader_.cursor_style(); }

 private:
  enum class State : uint8_t { kGround, kEscape, kEscapeP, kEscapeBracket };
  Found TakeOutside(uint8_t byte);

  State state_ = State::kGround;
  ReplyReader reader_;
};

// True for a parameter byte (0x30..0x3F), with which a reply's string begins.
constexpr bool IsParameterByte(uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
