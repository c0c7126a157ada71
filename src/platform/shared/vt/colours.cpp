// The colours the display can draw: the EGA numbering as RGB and the nearest entries of the 256-colour and
// 16-colour terminal tables.
#include "platform/shared/vt/colours.h"

#include <array>
#include <cstdlib>

namespace {

constexpr uint8_t kTwoThirds = 0xAA;
constexpr uint8_t kOneThird = 0x55;

// The levels of the 256-colour cube (entries 16..231) along each axis.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

// The 16 standard colours as the Linux console and the PC draw them, by SGR number 0..15.
constexpr std::array<Rgb, 16> kStandard16 = {{
    {0x00, 0x00, 0x00}, {0xAA, 0x00, 0x00}, {0x00, 0xAA, 0x00}, {0xAA, 0x55, 0x00},
    {0x00, 0x00, 0xAA}, {0xAA, 0x00, 0xAA}, {0x00, 0xAA, 0xAA}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0xFF, 0x55, 0x55}, {0x55, 0xFF, 0x55}, {0xFF, 0xFF, 0x55},
    {0x55, 0x55, 0xFF}, {0xFF, 0x55, 0xFF}, {0x55, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
}};

// The squared distance between two colours.
int Distance(Rgb a, int red, int green, int blue) {
  int dr = a.red - red;
  int dg = a.green - green;
  int db = a.blue - blue;
  return dr * dr + dg * dg + db * db;
}

// The index of the cube level nearest to a value.
int NearestLevel(int value) {
  int best = 0;
  for (int i = 1; i < static_cast<int>(kCubeLevels.size()); ++i) {
    if (std::abs(kCubeLevels[i] - value) < std::abs(kCubeLevels[best] - value)) best = i;
  }
  return best;
}

}  // namespace

// The RGB of an EGA colour: two thirds and one third of each primary, from its own bits.
Rgb EgaToRgb(uint8_t colour) {
  auto level = [colour](int two_thirds_bit, int one_third_bit) {
    int value = 0;
    if (colour & (1 << two_thirds_bit)) value += kTwoThirds;
    if (colour & (1 << one_third_bit)) value += kOneThird;
    return static_cast<uint8_t>(value);
  };
  return Rgb{level(2, 5), level(1, 4), level(0, 3)};
}

// The nearest cube entry (each axis on its own) unless a grey of the ramp is nearer still.
uint8_t Nearest256(Rgb rgb) {
  int r = NearestLevel(rgb.red);
  int g = NearestLevel(rgb.green);
  int b = NearestLevel(rgb.blue);
  int best = 16 + 36 * r + 6 * g + b;
  int best_distance = Distance(rgb, kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]);
  for (int i = 0; i < 24; ++i) {
    int grey = 8 + 10 * i;
    int distance = Distance(rgb, grey, grey, grey);
    if (distance < best_distance) {
      best = 232 + i;
      best_distance = distance;
    }
  }
  return static_cast<uint8_t>(best);
}

// The nearest of the 16 standard colours; on a tie the lower number.
uint8_t Nearest16(Rgb rgb) {
  int best = 0;
  int best_distance = Distance(rgb, kStandard16[0].red, kStandard16[0].green, kStandard16[0].blue);
  for (int i = 1; i < static_cast<int>(kStandard16.size()); ++i) {
    int distance = Distance(rgb, kStandard16[i].red, kStandard16[i].green, kStandard16[i].blue);
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return static_cast<uint8_t>(best);
}
