// The printable view of a print job: the printer's bytes turned into pages of text, as a printer that
// takes plain text would print them. Plain C++, no system calls.
#pragma once

#include <string>
#include <string_view>

// The pages of a print job as UTF-8 text, separated by form feeds: a form feed ends a page; the line
// ends after the last form feed, when they are all that follows it, make no page (no blank sheet); a
// carriage return with its line feed ends a line; glyphs are code page 437's; other control codes show
// nothing.
std::string PrintablePages(std::string_view job);
