// Code page 437: the glyph of every character code 0..255 as Unicode, and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The Unicode character shown for a code (0 shows as a blank, U+0020).
char32_t Cp437ToUnicode(uint8_t code);

// The code whose glyph is the character; code points 0..127 are their own code (ASCII), others come
// from the glyph table. Empty when code page 437 has no such glyph.
std::optional<uint8_t> Cp437FromUnicode(char32_t character);

// Appends the UTF-8 bytes of a character.
void AppendUtf8(std::string& out, char32_t character);
