// Names given to the channel table: device names told from file names, file names checked and resolved
// to the full paths that the same-file checks compare, and the wildcard match of DeleteFile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/text.h"

// A device name: its printer port (1..3), or 0 for a device of the table this program never opens;
// the option text is what follows the colon.
struct DeviceName {
  int printer_port = 0;
  std::string option_text;
};

enum class Wildcards : uint8_t { kRefused, kAllowed };

// The device that name names, if it is a device name (five characters or more, the fifth ":").
std::optional<DeviceName> FindDeviceName(const Text& name);

// Checks a file name and resolves it against the current directory: kBadFileNameOrNumber when empty,
// kBadFileName for a bad character or a refused wildcard, kDeviceUnavailable when the current directory
// cannot be read.
std::string ResolveFileName(const Text& name, Wildcards wildcards);

// True when the name matches the pattern: "*" any run of characters, "?" any one, every other character
// itself as the system's names compare; a name that begins
// with "." matches only a pattern that begins with ".".
bool MatchesPattern(std::string_view pattern, std::string_view name);

// True when the text holds "*" or "?".
bool HasWildcard(std::string_view text);
