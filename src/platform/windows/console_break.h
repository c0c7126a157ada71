// The break of the console's control handler (Ctrl-C and Ctrl-Break events, from the handler's own thread)
// while standard input is redirected: the session notes it (ConsoleSession::TakeEndAsked gives it) and
// wakes the main thread's blocking read of that input.
#pragma once

// Held by the main thread around a read of redirected input that may wait: while held, the handler may
// cancel the read (CancelSynchronousIo) to wake the main thread for the break; at no other time.
class WakeableRead {
 public:
  WakeableRead();
  ~WakeableRead();
  WakeableRead(const WakeableRead&) = delete;
  WakeableRead& operator=(const WakeableRead&) = delete;
};
