// The message table: the texts of errors, report pieces and start-up failures.
#include "errors/message_table.h"

#include <algorithm>
#include <iterator>

namespace {

// Keeps the fixed texts as rows of key and text, and finds one by comparing group and number
// together. The rows are compile-time constants, so lookups share no state that can change.
// Reports are joined from several rows, so the spaces and line ends inside a text are part of the
// result.
struct Message {
  ErrorKey key;
  std::string_view text;
};

// A number alone does not identify a row: 7 is "Out of memory" under kErrorGroup but "Hit any key
// to return to system" under kPieceGroup. Row order would matter only if a key stood twice, since
// the search stops at the first match.
constexpr Message kMessages[] = {
    // Error messages, group 10, by error number.
    {{kErrorGroup, 2}, "Syntax error"},
    {{kErrorGroup, 3}, "RETURN without GOSUB"},
    {{kErrorGroup, 4}, "Out of DATA"},
    {{kErrorGroup, 5}, "Illegal function call"},
    {{kErrorGroup, 6}, "Overflow"},
    {{kErrorGroup, 7}, "Out of memory"},
    {{kErrorGroup, 9}, "Subscript out of range"},
    {{kErrorGroup, 11}, "Division by zero"},
    {{kErrorGroup, 13}, "Type mismatch"},
    {{kErrorGroup, 14}, "Out of string space"},
    {{kErrorGroup, 24}, "Device timeout"},
    {{kErrorGroup, 25}, "Device fault"},
    {{kErrorGroup, 27}, "Out of paper"},
    {{kErrorGroup, 52}, "Bad file name or number"},
    {{kErrorGroup, 53}, "File not found"},
    {{kErrorGroup, 54}, "Bad file mode"},
    {{kErrorGroup, 55}, "File already open"},
    {{kErrorGroup, 57}, "Device I/O error"},
    {{kErrorGroup, 61}, "Disk full"},
    {{kErrorGroup, 62}, "Input past end of file"},
    {{kErrorGroup, 64}, "Bad file name"},
    {{kErrorGroup, 67}, "Too many files"},
    {{kErrorGroup, 68}, "Device unavailable"},
    {{kErrorGroup, 70}, "Permission denied"},
    {{kErrorGroup, 71}, "Disk not ready"},
    {{kErrorGroup, 72}, "Disk-media error"},
    {{kErrorGroup, 75}, "Path/File access error"},
    {{kErrorGroup, 76}, "Path not found"},
    {{kErrorGroup, 255}, "Unprintable error"},
    // Pieces of reports and prompts.
    {kRedoFromStart, "Redo from start"},
    {kHitAnyKey, "Hit any key to return to system"},
    {kInPiece, " in "},
    {kModulePiece, "module "},
    {kAtAddressPiece, " at address "},
    {kBreakPiece, "*Break*"},
    // Start-up failures.
    {{kStartupGroup, 0}, "Requires DOS 2.10 or later"},
    {{kStartupGroup, 1}, "Error during run-time initialization"},
    {{kStartupGroup, 2}, "Out of memory"},
    // The start-up layer.
    {{kStartupLayerGroup, 0}, "R6000\r\n- stack overflow\r\n"},
    {{kStartupLayerGroup, 255}, "\r\nrun-time error "},
};

}  // namespace

// The view points into a string literal, so it stays valid for the whole run and needs no copy.
std::string_view MessageText(ErrorKey key) {
  auto found = std::find_if(std::begin(kMessages), std::end(kMessages),
                            [key](const Message& m) { return m.key == key; });
  // Error number 10, for example, has no row and ends here, so the caller gets a text for any key.
  if (found == std::end(kMessages)) return "Unprintable error";
  return found->text;
}
