// The ends asked for from outside the program (the interrupt from the shell, a request to end, the
// terminal hung up), acted on wherever the program looks at the keys or waits for one: the interrupt is
// the break; the others end the program at once, without a report, with the exit status the system tells.
#pragma once

#include "platform/console_io.h"

class ConsoleSession;

// The keys and the break watch as the program uses them, each look and each wait first taking an end the
// console session noted. The keys and the watch below must outlive it.
class OutsideEndWatch : public KeySource, public BreakWatch {
 public:
  OutsideEndWatch(KeySource& keys, BreakWatch& watch, ConsoleSession& console)
      : keys_(keys), watch_(watch), console_(console) {}
  bool KeyWaiting() override;
  // Raises the break or the outside end when one was asked for before or during the wait.
  Key ReadKey() override;
  void DiscardTypeAhead() override { keys_.DiscardTypeAhead(); }
  bool Watching() override { return watch_.Watching(); }
  bool BreakTyped() override;

 private:
  // Raises what an end asked for from outside means, when one was.
  void ActOnEndAsked();

  KeySource& keys_;
  BreakWatch& watch_;
  ConsoleSession& console_;
};
