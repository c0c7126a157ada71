// A PrintTarget: the screen, a Channel or the PrinterTarget, seen through the four operations print
// statements use.
#pragma once

#include <cstdint>
#include <string_view>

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
