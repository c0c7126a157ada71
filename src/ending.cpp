// The ending path. After a run-time error or the break, in this order:
// 1. the statement in progress is abandoned and the report is written where the cursor stands
//    ("*Break*", or the FatalReport on screen output: the console's cells, or standard output);
// 2. every channel is closed with its buffer written, and then the printer; a close that fails does not
//    stop the others, and the first report stands;
// 3. when both standard streams are the console, "Hit any key to return to system", the pause, the
//    discarded type-ahead and one key;
// 4. the terminal is given back as found; a report the user has not seen is written again below the
//    terminal's own lines; standard output is flushed;
// 5. the causes in plain words of every failure met go to standard error, each as "numora: ...".
// An end asked for from outside the program that is not the break (a request to end, the terminal hung
// up) takes steps 2, 4 and 5 alone, at once, with the exit status it tells.
// A normal end closes every channel (a failure there ends as above), brings the screen up to date where it
// stays in sight once the terminal is given back (the Linux console), and takes steps 4 and 5.
#include "ending.h"

#include <algorithm>
#include <new>

#include "console/print_statements.h"
#include "console/screen_output.h"
#include "devices/channels.h"
#include "devices/printer.h"
#include "errors/fatal_report.h"
#include "errors/message_table.h"
#include "picks/driver.h"
#include "platform/clock.h"
#include "platform/console_io.h"
#include "platform/console_session.h"

namespace {

constexpr char kLineEnd[] = "\r\n";

// The rounds of the close of everything: every Channel and each printer port can fail once, and a
// failing close has released what it closed before it raised; one more round then closes what is left.
constexpr int kCloseRounds = kHighestChannel + kPrinterPortCount + 1;

// Adds cause as a line of causes, when there is one.
void AddCause(std::string& causes, const std::string& cause) {
  if (cause.empty()) return;
  causes += cause;
  causes += '\n';
}

// Writes text as the console writes it; a standard output that is lost by now takes nothing more.
void WriteReportText(ScreenOutput& output, std::string_view text) {
  try {
    output.ConsoleWrite(text);
    output.Refresh();
  } catch (const RunTimeError&) {
    // Standard output can no longer be written: the first report stands, the ending goes on.
  }
}

// The pause, the discarded type-ahead, one key, and the line end after it. An end asked for from outside
// ends the wait as a key does; one that is no break gives its exit status.
void WaitForKey(Services& services, const EndingPolicy& policy, EndingOutcome& outcome) {
  WriteReportText(services.output, std::string(kLineEnd) + std::string(MessageText(kHitAnyKey)));
  services.clock.Pause(policy.pause_before_key_wait);
  services.keys.DiscardTypeAhead();
  try {
    services.keys.ReadKey();
  } catch (const RunTimeError& error) {
    if (error.IsOutsideEnd()) {
      outcome.exit_status = ExitStatusAfter(error);
      return;  // the terminal may be gone: nothing more is written
    }
  }
  WriteReportText(services.output, kLineEnd);
}

// Runs the driver; a failure of the dialogue ends through EndAfterFailure. Gives what is left to show
// once the terminal is given back.
EndingOutcome RunDriver(Services& services, const EndingPolicy& policy) {
  try {
    try {
      RunProgram(services);
      services.channels.CloseChannels({});
      services.output.RefreshBeforeLeaving();
      return {};
    } catch (const std::bad_alloc&) {
      RaiseError(kOutOfMemory);
    }
  } catch (const RunTimeError& error) {
    return EndAfterFailure(services, policy, error);
  }
}

// Sends the last of standard output; when it is gone there is nobody left to tell, and false says so.
bool FlushAtEnd(StandardOutput& out) {
  try {
    out.Flush();
    return true;
  } catch (const RunTimeError&) {
    return false;
  }
}

// The length of the well-formed UTF-8 sequence of two to four bytes at the start of bytes (no overlong
// form, no surrogate, nothing above U+10FFFF), or 0.
size_t Utf8SequenceLength(std::string_view bytes) {
  auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = at(0);
  const size_t length = lead >= 0xF5 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || bytes.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((at(i) & 0xC0) != 0x80) return 0;
  }
  const unsigned char second = at(1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second >= 0x90)) {
    return 0;
  }
  return length;
}

// True for the C0 controls and DEL.
bool IsAsciiControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

EndingPolicy EndingPolicy::For(bool stdin_is_console, bool stdout_is_console, std::chrono::milliseconds pause) {
  const bool key_wait = stdin_is_console && stdout_is_console;
  return EndingPolicy{key_wait, stdout_is_console && !key_wait, pause};
}

ExitStatus ExitStatusAfter(const RunTimeError& error) {
  if (error.IsBreak()) return kExitAfterBreak;
  if (error.IsOutsideEnd()) return static_cast<ExitStatus>(error.key().number);
  if (error.key().group == kStartupLayerGroup) return kExitAfterStackMessage;
  return kExitAfterReport;
}

ExitStatus RunToEnd(Services& services, const EndingPolicy& policy, const EndingEdges& edges) {
  EndingOutcome outcome = RunDriver(services, policy);
  edges.console.Restore();
  StandardOutput& out = edges.out;
  std::string& unseen_report = outcome.unseen_report;
  if (!unseen_report.empty()) {
    if (!unseen_report.ends_with(kLineEnd)) unseen_report += kLineEnd;
    out.Write(unseen_report);
  }
  // A normal end whose last output is lost has failed all the same.
  if (!FlushAtEnd(out) && outcome.exit_status == kExitNormal) outcome.exit_status = kExitAfterReport;
  // Standard output lost at any time: its report could not be seen there, so the cause says why.
  if (const std::string lost = out.FailureCause(); !lost.empty()) AddCause(outcome.causes, "standard output: " + lost);
  // The causes go to standard error, below everything else; a standard error that cannot be written
  // changes nothing.
  edges.errors.Write(DiagnosticLines(outcome.causes, edges.errors.ShowsUtf8()));
  return outcome.exit_status;
}

EndingOutcome EndAfterFailure(Services& services, const EndingPolicy& policy, const RunTimeError& error) {
  EndingOutcome outcome;
  outcome.exit_status = ExitStatusAfter(error);
  AddCause(outcome.causes, error.cause());
  services.print.Abandon();
  if (error.IsOutsideEnd()) {
    // Asked to end from outside: at once, without a report or a key wait; the output so far is written
    // (the screen where it stays in sight).
    try {
      services.output.RefreshBeforeLeaving();
    } catch (const RunTimeError&) {
      // Standard output can no longer be written: the ending goes on.
    }
    CloseEverything(services.channels, outcome.causes);
    return outcome;
  }
  std::string reported;
  if (error.IsBreak()) {
    services.keys.DiscardTypeAhead();
    reported = std::string(MessageText(kBreakPiece));
  } else {
    reported = FatalReport(error);
  }
  WriteReportText(services.output, reported);
  CloseEverything(services.channels, outcome.causes);
  if (policy.key_wait) {
    WaitForKey(services, policy, outcome);
  } else if (policy.show_unseen_report) {
    outcome.unseen_report = std::move(reported);
  }
  return outcome;
}

void CloseEverything(Channels& channels, std::string& causes) {
  for (int round = 0; round < kCloseRounds; ++round) {
    try {
      channels.CloseChannels({});
      return;
    } catch (const RunTimeError& error) {
      AddCause(causes, error.cause());
    }
  }
}

ExitStatus EndAfterStartupFailure(const RunTimeError& error, const EndingEdges& edges) {
  edges.console.Restore();
  edges.out.Write(FatalReport(error));
  FlushAtEnd(edges.out);
  edges.errors.Write(DiagnosticLines(error.cause(), edges.errors.ShowsUtf8()));
  return ExitStatusAfter(error);
}

std::string ShownOnTerminal(std::string_view text, bool utf8) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.front());
    // In a UTF-8 locale a byte from 0x80 on starts a sequence (0: not a well-formed one).
    const size_t length = utf8 && byte >= 0x80 ? Utf8SequenceLength(text) : 1;
    // U+0080..U+009F are the two bytes C2 80..C2 9F in UTF-8, the single bytes 0x80..0x9F elsewhere.
    const bool c1_control = utf8 ? byte == 0xC2 && length == 2 && static_cast<unsigned char>(text[1]) < 0xA0
                                 : byte >= 0x80 && byte < 0xA0;
    if (length == 0 || c1_control || IsAsciiControl(byte)) {
      shown += '?';
    } else {
      shown.append(text.substr(0, length));
    }
    text.remove_prefix(std::max<size_t>(length, 1));
  }
  return shown;
}

std::string DiagnosticLines(std::string_view causes, bool utf8) {
  std::string lines;
  while (!causes.empty()) {
    size_t end = causes.find('\n');
    std::string_view line = causes.substr(0, end);
    if (!line.empty()) {
      lines += "numora: ";
      // A cause may quote a name from outside (a directory, a printer path, a command's message).
      lines += ShownOnTerminal(line, utf8);
      lines += '\n';
    }
    if (end == std::string_view::npos) break;
    causes.remove_prefix(end + 1);
  }
  return lines;
}
