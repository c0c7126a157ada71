// Text values: strings of 8-bit character codes with their length beside them.
#pragma once

#include <cstdint>
#include <string>

// A text holds 0 to 32767 codes 0..255; assignment copies, equality is exact.
using Text = std::string;

constexpr int kMaxTextLength = 32767;

// Gives a copy in which exactly the codes 97..122 (a to z) become 65..90.
Text UpperCase(const Text& text);

// Gives the one-character text holding code; raises kIllegalFunctionCall outside 0..255.
Text CharFromCode(int16_t code);
