// The rules of the system's file names: which names stand without the current directory, how a name is
// joined to a directory and resolved to the full path that the same-file checks compare, how a full
// path splits into its directory and last part, and which two paths or name characters are the same.
// Declared here, defined by each system's folder; none of them touches a file.
//
// The program's names are bytes of code page 437. Where the system's file names are bytes (Linux, the
// page's memory store) a name is those bytes as they are; where they are characters (Windows' UTF-16
// names) it is the code page 437 characters of those bytes. Both read the same for the program's own
// names, which are ASCII.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// True when the name, as the program gives it, names its file without the current directory.
bool IsAbsoluteName(std::string_view name);

// Joins a name to a directory (an absolute name stands alone) and resolves "." and ".." parts; both "/"
// and "\" separate the parts of the name. The result is a full path.
std::string JoinAndResolve(std::string_view directory, std::string_view name);

// The position of the last separator in a name as the program gives it, or npos.
size_t LastNameSeparator(std::string_view name);

// The directory of a full path, and its last part.
std::string DirectoryOfPath(const std::string& full_path);
std::string LastPartOfPath(const std::string& full_path);

// The full path of a name in a directory (a full path itself).
std::string PathIn(const std::string& directory, const std::string& name);

// True when two full paths name the same file.
bool SamePath(const std::string& first, const std::string& second);

// True when a character of a wildcard pattern matches that character of a name.
bool SameNameCharacter(char pattern_character, char name_character);
