// The quick-pick generator: the sets of six distinct numbers, to the pick file and the printer.
#pragma once

#include "console/text.h"
#include "picks/program_state.h"

struct Services;

// The line of one set in the pick file: " Lotto Quick pick : " and the six numbers.
constexpr char kSetLineLabel[] = " Lotto Quick pick : ";

void Generate(Services& services, float sets_wanted, const Text& printer_answer, DrawTally& draw_tally);
