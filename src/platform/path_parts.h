// The parts of a path as every system's path rules resolve them: split at the system's separators, with
// empty parts and "." dropped and ".." taking back the part before it (".." of the root is the root).
#pragma once

#include <string_view>
#include <vector>

// Adds the parts of text, split at any of separators, to parts, resolving "." and "..".
void AddResolvedParts(std::vector<std::string_view>& parts, std::string_view text, std::string_view separators);
