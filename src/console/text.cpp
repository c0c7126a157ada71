// Text values: upper-casing by codes and one-character texts.
#include "console/text.h"

#include "errors/run_time_error.h"

Text UpperCase(const Text& text) {
  Text upper = text;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return upper;
}

Text CharFromCode(int16_t code) {
  if (code < 0 || code > 255) RaiseError(kIllegalFunctionCall);
  return Text(1, static_cast<char>(code));
}
