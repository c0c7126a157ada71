// The terminal's replies read byte by byte: the body of a string or a sequence up to its end, the cursor
// style a report tells, and the introducers found among keys.
#include "platform/shared/vt/terminal_replies.h"

namespace {

constexpr uint8_t kEscByte = 0x1b;

// The cursor style that the payload of a device control string reports: "1$r", the DECSCUSR parameter
// (one or two digits) and " q", as the terminal answers ESC P $ q SP q ESC \; -1 for any other.
int CursorStyleOf(const char* payload, size_t length) {
  constexpr char kValid[] = "1$r";
  constexpr char kFinal[] = " q";
  constexpr size_t kValidLength = sizeof kValid - 1;
  constexpr size_t kFinalLength = sizeof kFinal - 1;
  if (length < kValidLength + kFinalLength + 1 || length > kValidLength + kFinalLength + 2) return -1;
  for (size_t i = 0; i < kValidLength; ++i) {
    if (payload[i] != kValid[i]) return -1;
  }
  for (size_t i = 0; i < kFinalLength; ++i) {
    if (payload[length - kFinalLength + i] != kFinal[i]) return -1;
  }
  int style = 0;
  for (size_t i = kValidLength; i < length - kFinalLength; ++i) {
    if (payload[i] < '0' || payload[i] > '9') return -1;
    style = style * 10 + (payload[i] - '0');
  }
  return style;
}

}  // namespace

void ReplyReader::Begin(Kind kind) {
  kind_ = kind;
  state_ = kind == Kind::kString ? State::kString : State::kSequence;
  payload_length_ = 0;
}

ReplyReader::Read ReplyReader::Take(uint8_t byte) {
  switch (state_) {
    case State::kNone:
      return Read::kBrokenOff;
    case State::kString:
      if (byte == kEscByte) {
        state_ = State::kEscape;
      } else if (payload_length_ < kPayloadRoom) {
        payload_[payload_length_++] = static_cast<char>(byte);
      } else {
        payload_length_ = kPayloadRoom + 1;  // too long for a report: the rest is only swallowed
      }
      return Read::kInside;
    case State::kSequence:
      if (byte == kEscByte) {
        state_ = State::kEscape;
        return Read::kInside;
      }
      if (byte < 0x40 || byte > 0x7E) return Read::kInside;
      state_ = State::kNone;
      return byte == 'c' ? Read::kSentinel : Read::kEnded;
    case State::kEscape:
      state_ = State::kNone;
      if (byte != '\\') return Read::kBrokenOff;
      return kind_ == Kind::kString ? EndString() : Read::kEnded;
  }
  return Read::kBrokenOff;
}

// The end of a string: the cursor style report, or a reply that tells nothing asked for.
ReplyReader::Read ReplyReader::EndString() {
  if (payload_length_ > kPayloadRoom) return Read::kEnded;
  int style = CursorStyleOf(payload_, payload_length_);
  if (style < 0) return Read::kEnded;
  cursor_style_ = style;
  return Read::kCursorStyle;
}

ReplyScanner::Found ReplyScanner::Take(uint8_t byte) {
  if (!reader_.InReply()) return TakeOutside(byte);
  switch (reader_.Take(byte)) {
    case ReplyReader::Read::kCursorStyle:
      return Found::kCursorStyle;
    case ReplyReader::Read::kSentinel:
      return Found::kSentinel;
    case ReplyReader::Read::kBrokenOff:
      state_ = State::kEscape;  // the ESC that broke the reply off, then this byte
      return TakeOutside(byte);
    default:
      return Found::kNothing;
  }
}

// A byte outside any reply: keys, or the introducer of a reply.
ReplyScanner::Found ReplyScanner::TakeOutside(uint8_t byte) {
  State previous = state_;
  state_ = State::kGround;
  switch (previous) {
    case State::kEscape:
      if (byte == 'P') state_ = State::kEscapeP;
      if (byte == '[') state_ = State::kEscapeBracket;
      if (state_ != State::kGround) return Found::kNothing;
      break;
    case State::kEscapeP:
      if (IsParameterByte(byte)) {
        reader_.Begin(ReplyReader::Kind::kString);
        return Take(byte);
      }
      break;
    case State::kEscapeBracket:
      if (byte == '?') {
        reader_.Begin(ReplyReader::Kind::kSequence);
        return Found::kNothing;
      }
      break;
    case State::kGround:
      break;
  }
  if (byte == kEscByte) state_ = State::kEscape;
  return Found::kNothing;
}
