// The colours the display can draw: the EGA numbering 0..63 as RGB, and its nearest colour on terminals
// with 256 or 16 colours.
#pragma once

#include <cstdint>

// How many colours the terminal draws; kNone when the user asked for no colour (NO_COLOR).
enum class ColourDepth : uint8_t { kNone, kStandard16, k256, kTrueColour };

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// The RGB of an EGA colour 0..63 (bits 0..2 add blue, green, red at two thirds; bits 3..5 at one third).
Rgb EgaToRgb(uint8_t colour);

// The entry 16..255 of the 256-colour table (6x6x6 cube and grey ramp) nearest to rgb.
uint8_t Nearest256(Rgb rgb);

// The standard colour 0..15 nearest to rgb (0..7 normal, 8..15 bright; 4 is blue, 7 light grey).
uint8_t Nearest16(Rgb rgb);
