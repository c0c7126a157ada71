// The pick review: the sets read back from the pick file, ten lines to a page.
#pragma once

#include "console/text.h"

struct Services;

void Review(Services& services, const Text& pick_file_name);
