/*
 * Resolves path text on a stack of views into that text, which must therefore outlive parts.
 */
#include "platform/path_parts.h"

void AddResolvedParts(std::vector<std::string_view>& parts, std::string_view text, std::string_view separators) {
  while (!text.empty()) {
    size_t end = text.find_first_of(separators);
    std::string_view part = text.substr(0, end);
    // With no separator left, end + 1 would wrap to 0 and the loop would never finish.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();  // ".." of the root is the root
      continue;
    }
    parts.push_back(part);
  }
}
