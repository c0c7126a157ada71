// Tests of the colour mapping: EGA colours as RGB and their nearest entries on 256- and 16-colour terminals.
#include "platform/shared/vt/colours.h"

#include <gtest/gtest.h>

#include <array>

#include "console/screen.h"

namespace {

TEST(EgaToRgb, EachBitAddsItsThird) {
  struct Case { uint8_t colour; Rgb rgb; };
  constexpr Case kCases[] = {
      {0, {0x00, 0x00, 0x00}},  {1, {0x00, 0x00, 0xAA}},  // blue at two thirds
      {7, {0xAA, 0xAA, 0xAA}},                             // light grey
      {20, {0xAA, 0x55, 0x00}},                            // brown: red two thirds, green one third
      {8, {0x00, 0x00, 0x55}},  {32, {0x55, 0x00, 0x00}},  // one-third bits alone
      {56, {0x55, 0x55, 0x55}}, {57, {0x55, 0x55, 0xFF}},  {63, {0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.colour));
    EXPECT_EQ(EgaToRgb(c.colour), c.rgb);
  }
}

TEST(Nearest256, PicksTheCubeOrTheGreyRamp) {
  struct Case { uint8_t colour; uint8_t entry; };
  constexpr Case kCases[] = {
      {0, 16},    // black: the cube's corner
      {1, 19},    // blue (0,0,170): cube (0,0,175)
      {7, 248},   // light grey (170): grey ramp 168 is nearer than cube 175
      {20, 130},  // brown (170,85,0): cube (175,95,0)
      {56, 240},  // dark grey (85): grey ramp 88
      {63, 231},  // white: the cube's far corner
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.colour));
    EXPECT_EQ(Nearest256(EgaToRgb(c.colour)), c.entry);
  }
}

// The default palette's 16 colours land exactly on the 16 standard colours, whose numbering has red and
// blue swapped against the PC's (PC 1 blue is standard 4, PC 4 red is standard 1).
TEST(Nearest16, DefaultPaletteGivesEveryStandardColour) {
  for (int index = 0; index < 16; ++index) {
    SCOPED_TRACE(index);
    int expected = ((index & 1) << 2) | (index & 2) | ((index & 4) >> 2) | (index & 8);
    EXPECT_EQ(Nearest16(EgaToRgb(kDefaultPalette[index])), expected);
  }
}

TEST(Nearest16, OtherColoursGoToTheNearest) {
  struct Case { uint8_t colour; uint8_t standard; };
  constexpr Case kCases[] = {
      {9, 4},    // (0,0,255): blue (0,0,170) is nearer than light blue (85,85,255)
      {36, 1},   // (255,0,0): red (170,0,0)
      {54, 11},  // (255,255,0): yellow (255,255,85)
      {6, 3},    // (170,170,0): brown (170,85,0)
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.colour));
    EXPECT_EQ(Nearest16(EgaToRgb(c.colour)), c.standard);
  }
}

}  // namespace
