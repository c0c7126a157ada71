// Decoding of a terminal keyboard's bytes into PC keys: the escape sequences of xterm, VT220, the Linux
// console, rxvt and tmux/screen, Alt with a character, the lone Esc, UTF-8 typed characters, and, while the
// terminal's replies to the program's questions are on their way, those replies (never typed).
// Pure: bytes and times (milliseconds of a monotonic clock) come in, keys go out; no input or output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console_io.h"
#include "platform/shared/vt/terminal_replies.h"

class KeyDecoder {
 public:
  // An ESC with nothing after it for this long is the Esc key; the same wait ends an unfinished sequence.
  static constexpr int64_t kEscTimeoutMs = 50;
  // While replies are expected, a lone ESC may be the beginning of a reply whose rest comes late (a slow
  // link splits it right after the ESC): it waits this long for its next byte before it is the Esc key.
  // Bytes coming later than kEscTimeoutMs that do not go on as a reply make it the Esc key all the same.
  static constexpr int64_t kReplyEscTimeoutMs = 1000;
  // Longest escape sequence held; a longer one is dropped with everything up to its end.
  static constexpr size_t kMaxSequenceLength = 32;

  // utf8: the locale's character set is UTF-8 (typed characters are mapped to code page 437); otherwise the
  // bytes 128..255 are the character codes themselves.
  explicit KeyDecoder(bool utf8) : utf8_(utf8) {}

  // Takes bytes that arrived at now_ms.
  void Feed(std::string_view bytes, int64_t now_ms);
  // The next key complete at now_ms, or nothing (no bytes, or an unfinished key that may still go on).
  std::optional<Key> Next(int64_t now_ms);
  // The terminal has been asked questions: until the sentinel (CSI ? ... c) has come, a device control
  // string and a CSI ? ... c are replies, swallowed whole however they are split and however late their
  // parts come. Once the sentinel is in, ESC P is Alt with P again.
  void ExpectReplies() { expecting_replies_ = true; }
  bool ExpectingReplies() const { return expecting_replies_; }
  // True when the bytes of an unfinished key are held; that key comes at the latest at Deadline(). The
  // beginning of a reply (ESC P, ESC [ while replies are expected) has no deadline and is not such a key; a
  // lone ESC then has the longer deadline of kReplyEscTimeoutMs.
  bool HasUnfinished() const { return !held_.empty() && (!HoldsReplyStart() || HoldsLoneEsc()); }
  int64_t Deadline() const { return last_input_ms_ + (HoldsLoneEsc() ? kReplyEscTimeoutMs : kEscTimeoutMs); }
  // Ends an unfinished key at once, as if its time had run out (the input has ended).
  void Flush();
  // Drops every byte held and every key decoded but not yet taken; the replies among those bytes still
  // count, and a reply in progress is still swallowed to its end.
  void Reset();
  // Bytes held: at most kMaxSequenceLength once Next has given nothing.
  size_t HeldBytes() const { return held_.size(); }

 private:
  // kReplyString, kReplySequence: the introducer of a reply (length bytes), whose body follows.
  enum class Outcome : uint8_t { kKey, kDropped, kUnfinished, kTooLong, kReplyString, kReplySequence };
  struct Step {
    Outcome outcome = Outcome::kDropped;
    Key key{};
    size_t length = 0;
  };

  Step DecodeOne(std::string_view bytes) const;
  Step DecodeEscape(std::string_view bytes) const;
  Step DecodeControlSequence(std::string_view bytes, size_t start) const;
  Step DecodeSs3(std::string_view bytes, size_t start) const;
  Step DecodeAltP(std::string_view bytes) const;
  Step DecodeUtf8(std::string_view bytes) const;
  Step EndUnfinished(std::string_view bytes) const;
  std::optional<Key> DecodeHeld(bool time_out);
  void DrainAll();
  bool SkipDropped();
  bool SwallowReply();
  bool HoldsReplyStart() const;
  bool HoldsLoneEsc() const;
  void EndLoneEsc();

  bool utf8_;
  std::string held_;          // bytes not yet decoded (an unfinished key at the end once Next gave nothing)
  std::deque<Key> ready_;     // keys decoded when an unfinished key's time ran out
  bool skipping_ = false;      // dropping the rest of a sequence that grew too long
  bool expecting_replies_ = false;
  ReplyReader reply_;         // the reply being swallowed
  // The lone ESC held waited longer than kEscTimeoutMs for the bytes after it, which have now come: unless
  // they go on as a reply (ESC P and a parameter byte, ESC [ ?), the ESC was the Esc key.
  bool late_esc_ = false;
  bool drop_late_esc_ = false;  // that ESC was kept by Reset: dropped, not the Esc key, unless a reply goes on
  int64_t last_input_ms_ = 0;
};
