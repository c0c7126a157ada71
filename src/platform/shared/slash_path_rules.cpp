// File names on Linux, and in the page's in-memory files: a full path starts at "/", parts are separated by
// "/" (in the program's names "\" too, as on the PC), and letter case counts, as Linux file systems keep it.
#include "platform/path_rules.h"

#include <vector>

#include "platform/path_parts.h"

bool IsAbsoluteName(std::string_view name) { return !name.empty() && (name[0] == '/' || name[0] == '\\'); }

std::string JoinAndResolve(std::string_view directory, std::string_view name) {
  std::vector<std::string_view> parts;
  if (!IsAbsoluteName(name)) AddResolvedParts(parts, directory, "/");  // a directory's own name may hold a backslash
  AddResolvedParts(parts, name, "/\\");
  std::string path;
  for (std::string_view part : parts) {
    path += '/';
    path += part;
  }
  return path.empty() ? "/" : path;
}

size_t LastNameSeparator(std::string_view name) { return name.find_last_of("/\\"); }

std::string DirectoryOfPath(const std::string& full_path) {
  size_t slash = full_path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : full_path.substr(0, slash);
}

std::string LastPartOfPath(const std::string& full_path) {
  size_t slash = full_path.rfind('/');
  return slash == std::string::npos ? full_path : full_path.substr(slash + 1);
}

std::string PathIn(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

bool SamePath(const std::string& first, const std::string& second) { return first == second; }

bool SameNameCharacter(char pattern_character, char name_character) { return pattern_character == name_character; }
