// The page around the program: the few calls between the WebAssembly program and the page's script
// (src/platform/web/page/numora_page.js), which owns the xterm.js terminal, the typed bytes, the print
// jobs and the event loop. Only this folder calls them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace page {

// Sends bytes to the page's terminal (VT sequences and UTF-8 glyphs), in one piece.
void ShowOnTerminal(std::string_view bytes);
// Moves up to max_bytes typed bytes into the buffer; gives the number moved (0: none waiting).
size_t TakeTypedBytes(uint8_t* buffer, size_t max_bytes);
// Waits until typed bytes are waiting or timeout_ms have passed (-1: without limit), letting the page
// run meanwhile.
void WaitForTypedBytes(int timeout_ms);
// Drops every typed byte the page holds.
void DropTypedBytes();
// Lets the page run its pending work (keys, drawing, clicks) and comes back at once after.
void YieldToPage();
// Waits for the given time, letting the page run meanwhile.
void Sleep(int milliseconds);
// Milliseconds of the page's monotonic clock.
double MonotonicMs();
// Milliseconds since the epoch of the browser's wall clock.
double WallClockMs();
// Hands standard output's bytes and standard error's lines to the page.
void WriteStandardOutput(std::string_view bytes);
void WriteStandardError(std::string_view text);
// Hands a finished print job to the page: the printer's exact bytes and its printable view (UTF-8 pages
// separated by form feeds).
void OfferPrintJob(std::string_view bytes, std::string_view pages);

}  // namespace page
