/*
 * Cuts the set lines out of a run's captured output and joins them, each ended with CR LF.
 */
#include "support/print_answers.h"

namespace print_answers {

std::string SetBytesShown(const std::string& output) {
  std::string bytes;
  const std::string start = " Lotto Quick pick : ";
  for (size_t at = output.find(start); at != std::string::npos; at = output.find(start, at + 1)) {
    bytes += output.substr(at, output.find('\r', at) - at) + "\r\n";
  }
  return bytes;
}

}  // namespace print_answers
