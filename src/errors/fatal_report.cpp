// The FatalReport of a run-time error.
#include "errors/fatal_report.h"

#include <cstdio>

#include "errors/message_table.h"

namespace {
// Builds the report as one string from pieces of the message table, adding the module and place
// for every group except kStartupGroup.
constexpr char kModuleNameField[] = "KEMBRIX ";
constexpr char kLineEnd[] = "\r\n";

std::string HexGroup(uint16_t value) {
  // Four digits and the terminating null: 42 gives "002A", and the largest value, 65535, still
  // fits as "FFFF".
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", value);
  return digits;
}
}  // namespace

std::string FatalReport(const RunTimeError& error) {
  std::string report = kLineEnd;
  report += MessageText(error.key());
  if (error.key().group != kStartupGroup) {
    report += MessageText(kInPiece);
    report += MessageText(kModulePiece);
    report += kModuleNameField;
    // After the name field's trailing space, this piece's leading one makes two.
    report += MessageText(kAtAddressPiece);
    report += HexGroup(error.place().segment) + ":" + HexGroup(error.place().offset);
  }
  report += kLineEnd;
  return report;
}
