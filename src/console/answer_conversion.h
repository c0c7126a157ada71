// Answer conversion: an answer line to the value of a text or a real target.
#pragma once

#include <optional>

#include "console/text.h"

// The text of a text answer, or nothing when the line does not fit (a plain failure).
std::optional<Text> ConvertTextAnswer(const Text& line);

// The value of a real answer, or nothing for a plain failure; raises kOverflow or kTypeMismatch.
std::optional<float> ConvertRealAnswer(const Text& line);
