// File names on Windows: a full path starts with a drive ("C:\") or a share ("\\server\share\"), parts
// are separated by "\" or "/", and letter case does not count, as Windows file systems ignore it. The
// program's names are code page 437 bytes; full paths are UTF-8, as the system's wide names convert.
#include "platform/path_rules.h"

#include <vector>

#include "platform/files.h"
#include "platform/path_parts.h"
#include "platform/shared/vt/cp437.h"
#include "platform/windows/windows_text.h"

namespace {

constexpr std::string_view kSeparators = "\\/";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The root a full path starts with: "C:" for a drive, "\\server\share" for a share; empty for none.
std::string_view RootOf(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    size_t server_end = path.find_first_of(kSeparators, 2);
    if (server_end == std::string_view::npos) return path;
    size_t share_end = path.find_first_of(kSeparators, server_end + 1);
    return path.substr(0, share_end == std::string_view::npos ? path.size() : share_end);
  }
  return {};
}

// The UTF-8 of a name the program gives in code page 437.
std::string Utf8FromProgramName(std::string_view name) {
  std::string text;
  for (char c : name) AppendUtf8(text, Cp437ToUnicode(static_cast<uint8_t>(c)));
  return text;
}

// The letter in upper case, for ASCII letters.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool IsAbsoluteName(std::string_view name) { return !name.empty() && IsSeparator(name[0]); }

std::string JoinAndResolve(std::string_view directory, std::string_view name) {
  // A name from the root stands on the drive of the current directory.
  std::string current;
  if (directory.empty()) {
    current = CurrentDirectory().value_or("C:\\");
    directory = current;
  }
  std::string_view root = RootOf(directory);
  std::vector<std::string_view> parts;
  if (!IsAbsoluteName(name)) AddResolvedParts(parts, directory.substr(root.size()), kSeparators);
  std::string converted = Utf8FromProgramName(name);
  AddResolvedParts(parts, converted, kSeparators);
  std::string path(root);
  for (std::string_view part : parts) {
    path += '\\';
    path += part;
  }
  return parts.empty() ? path + '\\' : path;
}

size_t LastNameSeparator(std::string_view name) { return name.find_last_of(kSeparators); }

std::string DirectoryOfPath(const std::string& full_path) {
  size_t separator = full_path.find_last_of(kSeparators);
  if (separator == std::string::npos) return ".";
  if (separator < RootOf(full_path).size() + 1) return full_path.substr(0, separator + 1);  // "C:\"
  return full_path.substr(0, separator);
}

std::string LastPartOfPath(const std::string& full_path) {
  size_t separator = full_path.find_last_of(kSeparators);
  return separator == std::string::npos ? full_path : full_path.substr(separator + 1);
}

std::string PathIn(const std::string& directory, const std::string& name) {
  if (!directory.empty() && IsSeparator(directory.back())) return directory + name;
  return directory + "\\" + name;
}

bool SamePath(const std::string& first, const std::string& second) {
  std::wstring a = WideFromUtf8(first), b = WideFromUtf8(second);
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool SameNameCharacter(char pattern_character, char name_character) {
  return Upper(pattern_character) == Upper(name_character);
}
