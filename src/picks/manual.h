// The printed manual: a box with the program's name, then a walk through the questions, on the printer.
#pragma once

struct Services;

void PrintedManual(Services& services);
