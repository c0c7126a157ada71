// Raising run-time errors, and the call site of the quick-pick logic's last operation.
#include "errors/run_time_error.h"

#include <string_view>
#include <utility>

namespace {

// The place of the last operation the quick-pick logic called: part of the program's error state.
// Only the source place is kept on each call; it becomes the two groups when an error is raised.
const char* last_call_file = "";
uint_least32_t last_call_line = 0;

// A fixed 16-bit number for a source file: its base name folded (FNV-1a).
uint16_t SegmentOf(std::string_view file) {
  size_t slash = file.find_last_of('/');
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  uint32_t hash = 2166136261u;
  for (unsigned char c : file) hash = (hash ^ c) * 16777619u;
  return static_cast<uint16_t>(hash ^ (hash >> 16));
}

}  // namespace

void NoteCallSite(const SourceLocation& where) {
  last_call_file = where.file_name();
  last_call_line = where.line();
}

CallSite LastCallSite() { return CallSite{SegmentOf(last_call_file), static_cast<uint16_t>(last_call_line)}; }

void RaiseError(ErrorKey key) { throw RunTimeError(key, LastCallSite()); }

void RaiseError(ErrorNumber number) { RaiseError(ErrorKey{kErrorGroup, number}); }

void RaiseError(ErrorNumber number, std::string cause) {
  throw RunTimeError(ErrorKey{kErrorGroup, number}, LastCallSite(), std::move(cause));
}
