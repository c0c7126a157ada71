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

// Adds cause as a line of causes, when there is one.
void AddCause(std::string& causes, const std::string& cause) {
  if (cause.empty()) return;
  causes += cause;
  causes += '\n';
}

void CloseEverything(Channels& channels, std::string& causes) {
  // Each failing close has released its channel before raising, so every round makes progress.
  for (int round = 0; round < 512; ++round) {
    try {
      channels.CloseChannels({});
      return;
    } catch (const RunTimeError& error) {
      AddCause(causes, error.cause());
    }
  }
}

std::string DiagnosticLines(std::string_view causes) {
  std::string lines;
  while (!causes.empty()) {
    size_t end = causes.find('\n');
    std::string_view line = causes.substr(0, end);
    if (!line.empty()) {
      lines += "numora: ";
      lines += line;
      lines += '\n';
    }
    if (end == std::string_view::npos) break;
    causes.remove_prefix(end + 1);
  }
  return lines;
}

EndingOutcome EndAfterFailure(EndingServices& services, const RunTimeError& error) {
  EndingOutcome outcome;
  AddCause(outcome.causes, error.cause());
  services.print.Abandon();
  std::string reported;
  if (error.IsBreak()) {
    services.keys.DiscardTypeAhead();
    reported = std::string(MessageText(kBreakPiece));
  } else {
    reported = FatalReport(error);
  }
  WriteReportText(services.screen, reported);
  CloseEverything(services.channels, outcome.causes);
  if (services.stdin_is_console && services.stdout_is_console) {
    WaitForKey(services);
  } else {
    outcome.unseen_report = std::move(reported);
  }
  return outcome;
}
