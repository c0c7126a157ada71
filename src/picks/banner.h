// The title banner that opens every pass: colour display, the program's name and its description.
#pragma once

struct Services;

void TitleBanner(Services& services);
