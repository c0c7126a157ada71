// The most-drawn six: the six numbers drawn most often in this pass, shown in ascending order.
#pragma once

#include "picks/program_state.h"

struct Services;

// Chooses the six from the tally: each pass takes the highest count not yet chosen, the lowest number
// among equal counts; a number never drawn is never chosen (its place stays 0).
TopSix ChooseTopSix(const DrawTally& draw_tally);

void MostDrawnSix(Services& services, const DrawTally& draw_tally, TopSix& top_six);
