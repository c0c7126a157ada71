// What the printing tests type and read back, on every system: the answers that print the manual (alone,
// or with two sets), and the set lines a run showed, as the printer gets them.
#pragma once

#include <string>

namespace print_answers {

// Manual yes, Enter at the ready prompt, two sets printed and shown, the rest declined.
inline constexpr char kManualAndTwoSets[] = "Y\r\r2\rY\rY\rN\rN\rN\r";
// The manual alone, then one set neither printed nor shown.
inline constexpr char kManualAlone[] = "Y\r\r1\rN\rN\rN\rN\rN\r";
// The manual, then two sets printed and none shown.
inline constexpr char kManualAndTwoSetsPrinted[] = "Y\r\r2\rY\rN\rN\rN\rN\r";

// The set lines as the review showed them on the screen, each with the printer's line end.
std::string SetBytesShown(const std::string& output);

}  // namespace print_answers
