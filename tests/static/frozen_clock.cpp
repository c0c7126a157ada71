// The frozen clock of the end-to-end tests for the statically linked program, which no preloaded library
// reaches. Linked into a twin of that program with -Wl,--wrap=clock_gettime, it answers the wall clock with
// the local time in FAKETIME ("YYYY-MM-DD HH:MM:SS" with an optional fraction of a second, ".375", the
// forms the launcher gives libfaketime for the dynamic program) and leaves every other clock, and a run
// without FAKETIME, to the C library.
#include <cstdlib>
#include <ctime>
#include <optional>

extern "C" int __real_clock_gettime(clockid_t clock, timespec* now);

namespace {

// The frozen time from FAKETIME, read once; none when it is not set or not in the form above.
std::optional<timespec> FrozenTime() {
  const char* frozen = std::getenv("FAKETIME");
  if (frozen == nullptr) return std::nullopt;
  tm local{};
  const char* end = strptime(frozen, "%Y-%m-%d %H:%M:%S", &local);
  if (end == nullptr) return std::nullopt;
  long nanoseconds = 0;
  if (*end == '.') {
    // Nanoseconds from up to nine digits; more digits are finer than any clock gives and count for nothing.
    long scale = 100000000;
    for (++end; *end >= '0' && *end <= '9'; ++end, scale /= 10) nanoseconds += (*end - '0') * scale;
  }
  if (*end != '\0') return std::nullopt;
  local.tm_isdst = -1;
  return timespec{mktime(&local), nanoseconds};
}

}  // namespace

extern "C" int __wrap_clock_gettime(clockid_t clock, timespec* now) {
  static const std::optional<timespec> frozen = FrozenTime();
  if (!frozen || (clock != CLOCK_REALTIME && clock != CLOCK_REALTIME_COARSE)) return __real_clock_gettime(clock, now);
  *now = *frozen;
  return 0;
}
