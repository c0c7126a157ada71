// The local wall clock: GetLocalTime, its milliseconds cut to hundredths.
#include "platform/windows/clock.h"

#include "platform/windows/windows_text.h"

LocalTime WindowsClock::Now() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return LocalTime{now.wHour, now.wMinute, now.wSecond > 59 ? 59 : now.wSecond, now.wMilliseconds / 10};
}

void WindowsClock::Pause(std::chrono::milliseconds time) { Sleep(static_cast<DWORD>(time.count())); }
