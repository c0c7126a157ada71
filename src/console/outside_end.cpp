// The ends asked for from outside the program, taken from the console session at each look at the keys and
// each wait: the interrupt raises the break, any other end the outside end with its exit status.
#include "console/outside_end.h"

#include <cstdint>

#include "errors/run_time_error.h"
#include "platform/console_session.h"

void OutsideEndWatch::ActOnEndAsked() {
  const EndAsked asked = console_.TakeEndAsked();
  if (asked.kind == EndAsked::Kind::kNone) return;
  if (asked.kind == EndAsked::Kind::kInterrupt) RaiseError(kBreakPiece);
  RaiseError(ErrorKey{kOutsideEndGroup, static_cast<uint8_t>(asked.exit_status)});
}

bool OutsideEndWatch::KeyWaiting() {
  ActOnEndAsked();
  return keys_.KeyWaiting();
}

Key OutsideEndWatch::ReadKey() {
  while (true) {
    ActOnEndAsked();
    const Key key = keys_.ReadKey();
    if (key.name != KeyName::kEndAsked) return key;
  }
}

bool OutsideEndWatch::BreakTyped() {
  ActOnEndAsked();
  return watch_.BreakTyped();
}
