// Device names, file name checks and resolution, and the wildcard match of DeleteFile.
#include "devices/file_names.h"

#include "errors/run_time_error.h"
#include "platform/files.h"
#include "platform/path_rules.h"

namespace {

// The device table: four-letter names and the printer port each one is (0: never opened here).
struct DeviceEntry {
  std::string_view name;
  int printer_port;
};
constexpr DeviceEntry kDevices[] = {
    {"LPT1", 1}, {"LPT2", 2}, {"LPT3", 3},
    {"KYBD", 0}, {"SCRN", 0}, {"CONS", 0}, {"COM1", 0}, {"COM2", 0}, {"PIPE", 0},
};

// The characters a file name must not hold, besides the codes below 32.
constexpr std::string_view kBadNameCharacters = "\"+,:;<=>[]|";

// The code with a to z made upper case.
char UpperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace

std::optional<DeviceName> FindDeviceName(const Text& name) {
  if (name.size() < 5 || name[4] != ':') return std::nullopt;
  for (const DeviceEntry& device : kDevices) {
    bool same = true;
    for (size_t i = 0; i < 4; ++i) same = same && UpperLetter(name[i]) == device.name[i];
    if (same) return DeviceName{device.printer_port, name.substr(5)};
  }
  return std::nullopt;
}

std::string ResolveFileName(const Text& name, Wildcards wildcards) {
  if (name.empty()) RaiseError(kBadFileNameOrNumber);
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32 || kBadNameCharacters.find(c) != std::string_view::npos) {
      RaiseError(kBadFileName);
    }
  }
  if (wildcards == Wildcards::kRefused && HasWildcard(name)) RaiseError(kBadFileName);
  if (IsAbsoluteName(name)) return JoinAndResolve({}, name);
  std::optional<std::string> directory = CurrentDirectory();
  if (!directory) RaiseError(kDeviceUnavailable, "the current directory cannot be found; it may have been removed");
  return JoinAndResolve(*directory, name);
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  if (!name.empty() && name[0] == '.' && (pattern.empty() || pattern[0] != '.')) return false;
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || SameNameCharacter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }
