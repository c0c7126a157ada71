// The ending path after a failure or a break, and the report it writes.
#include "errors/ending.h"

#include <cstdio>

#include "console/console_io.h"
#include "console/print_statements.h"
#include "console/screen.h"
#include "devices/channels.h"
#include "errors/message_table.h"
#include "platform/clock.h"

namespace {
constexpr char kModuleNameField[] = "KEMBRIX ";
constexpr char kLineEnd[] = "\r\n";
constexpr int kPauseBeforeKeyWaitMs = 250;

std::string HexGroup(uint16_t value) {
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", value);
  return digits;
}

// Writes text as the console writes it; a standard output that is lost by now takes nothing more.
void WriteReportText(Screen& screen, std::string_view text) {
  try {
    screen.ConsoleWrite(text);
    screen.Refresh();
  } catch (const RunTimeError&) {
    // Standard output can no longer be written: the first report stands, the ending goes on.
  }
}

// The pause, the discarded type-ahead, one key, and the line end after it.
void WaitForKey(EndingServices& services) {
  WriteReportText(services.screen, std::string(kLineEnd) + std::string(MessageText(kHitAnyKey)));
  PauseMilliseconds(kPauseBeforeKeyWaitMs);
  services.keys.DiscardTypeAhead();
  services.keys.ReadKey();
  WriteReportText(services.screen, kLineEnd);
}
}  // namespace

std::string FatalReport(const RunTimeError& error) {
  std::string report = kLineEnd;
  report += MessageText(error.key());
  if (error.key().group != kStartupGroup) {
    report += MessageText(kInPiece);
    report += MessageText(kModulePiece);
    report += kModuleNameField;
    report += MessageText(kAtAddressPiece);
    report += HexGroup(error.place().segment) + ":" + HexGroup(error.place().offset);
  }
  report += kLineEnd;
  return report;
}

void CloseEverything(Channels& channels) {
  // Each failing close has released its channel before raising, so every round makes progress.
  for (int round = 0; round < 512; ++round) {
    try {
      channels.CloseChannels({});
      return;
    } catch (const RunTimeError&) {
    }
  }
}

std::string EndAfterFailure(EndingServices& services, const RunTimeError& error) {
  services.print.Abandon();
  std::string reported;
  if (error.IsBreak()) {
    services.keys.DiscardTypeAhead();
    reported = std::string(MessageText(kBreakPiece));
  } else {
    reported = FatalReport(error);
  }
  WriteReportText(services.screen, reported);
  CloseEverything(services.channels);
  if (services.stdin_is_console && services.stdout_is_console) {
    WaitForKey(services);
    reported.clear();
  }
  return reported;
}
