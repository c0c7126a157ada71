// The frozen clock of the end-to-end tests for the statically linked program, which no preloaded library
// reaches. Linked into a twin of that program with -Wl,--wrap=clock_gettime, it answers the wall clock with
// the local time in FAKETIME ("YYYY-MM-DD HH:MM:SS", the form the launcher gives libfaketime for the
// dynamic program) and leaves every other clock, and a run without FAKETIME, to the C library.
#include <cstdlib>
#include <ctime>
#include <optional>

extern "C" int __real_clock_gettime(clockid_t clock, timespec* now);

namespace {

// The frozen second from FAKETIME, read once; none when it is not set or not in the form above.
std::optional<time_t> FrozenSecond() {
  const char* frozen = std::getenv("FAKETIME");
  if (frozen == nullptr) return std::nullopt;
  tm local{};
  const char* end = strptime(frozen, "%Y-%m-%d %H:%M:%S", &local);
  if (end == nullptr || *end != '\0') return std::nullopt;
  local.tm_isdst = -1;
  return mktime(&local);
}

}  // namespace

extern "C" int __wrap_clock_gettime(clockid_t clock, timespec* now) {
  static const std::optional<time_t> frozen = FrozenSecond();
  if (!frozen || (clock != CLOCK_REALTIME && clock != CLOCK_REALTIME_COARSE)) return __real_clock_gettime(clock, now);
  now->tv_sec = *frozen;
  now->tv_nsec = 0;
  return 0;
}
