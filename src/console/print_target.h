// A PrintTarget: the screen, a Channel or the PrinterTarget, seen through the four operations print
// statements use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The free part of a target's own buffer, lent to print statements for whole lines: from next to end.
// A line put there goes in with one copy and its line end (13, 10), and line_start moves behind it: the
// target's column is 0 there. Only a target without a line limit (width 255) lends room, so a line put
// there needs no fit check; every other target lends none (all three stay nullptr).
struct LineRoom {
  uint8_t* next = nullptr;
  uint8_t* end = nullptr;
  uint8_t* line_start = nullptr;
};

class PrintTarget {
 public:
  virtual ~PrintTarget() = default;
  virtual void PutChar(uint8_t code) = 0;
  // Puts each character of text in order, as PutChar does; a target may take them as one block.
  virtual void PutText(std::string_view text) {
    for (unsigned char code : text) PutChar(code);
  }
  virtual void PutLineEnd() = 0;
  // Puts each character of text in order and then a line end, as PutText and PutLineEnd do.
  virtual void PutLine(std::string_view text) {
    PutText(text);
    PutLineEnd();
  }
  // 0-based column of the next character.
  virtual int Column() = 0;
  // Characters per line; 255 means no limit.
  virtual int Width() = 0;

  // Puts the characters and a line end as PutLine does, in one copy into the line room, when they fit
  // there; false, and nothing put, when they do not.
  bool PutLineInRoom(std::string_view text) {
    if (text.size() + 2 > static_cast<size_t>(room_.end - room_.next)) return false;
    if (!text.empty()) std::memcpy(room_.next, text.data(), text.size());
    uint8_t* line_end = room_.next + text.size();
    line_end[0] = 13;
    line_end[1] = 10;
    room_.next = line_end + 2;
    room_.line_start = room_.next;
    return true;
  }

 protected:
  LineRoom room_;
};

// The Channels and the PrinterTarget as print statements select them.
class ChannelTargets {
 public:
  virtual ~ChannelTargets() = default;
  // The open Channel for a print statement: kBadFileNameOrNumber when not open or outside 1..255,
  // kBadFileMode when open for reading.
  virtual PrintTarget& SelectForPrint(int16_t channel) = 0;
  // The PrinterTarget of the printer statement.
  virtual PrintTarget& PrinterTarget() = 0;
};
