// The local wall clock of Windows, read with GetLocalTime to the hundredth of a second.
#pragma once

#include "platform/clock.h"

class WindowsClock : public Clock {
 public:
  LocalTime Now() override;
  void Pause(std::chrono::milliseconds time) override;
};
