// The tally table: how often each number 1 to 54 was drawn in this pass.
#pragma once

#include "picks/program_state.h"

struct Services;

void TallyTable(Services& services, const DrawTally& draw_tally);
