// The program driver: the start question, then pass after pass until the continue answer is "n" or "N".
#pragma once

struct Services;

// Runs the program's dialogue; returns when the user ends it (the caller then ends the program).
void RunProgram(Services& services);
