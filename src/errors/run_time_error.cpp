// Raising run-time errors at the call site of the operation in progress.
#include "errors/run_time_error.h"

#include <string_view>
#include <utility>

namespace {

// A fixed 16-bit number for a source file: its base name folded (FNV-1a). The compiler names the file
// with '/' or '\' before its base name, as the system it runs on writes paths.
uint16_t SegmentOf(std::string_view file) {
  size_t slash = file.find_last_of("/\\");
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  uint32_t hash = 2166136261u;
  for (unsigned char c : file) hash = (hash ^ c) * 16777619u;
  return static_cast<uint16_t>(hash ^ (hash >> 16));
}

}  // namespace

CallSite CallSiteOf(const SourceLocation& where) {
  return CallSite{SegmentOf(where.file_name()), static_cast<uint16_t>(where.line())};
}

CallSite CallScope::Current() {
  if (active_file_ == nullptr) return CallSite{};
  return CallSite{SegmentOf(active_file_), static_cast<uint16_t>(active_line_)};
}

void RaiseError(ErrorKey key) { throw RunTimeError(key, CallScope::Current()); }

void RaiseError(ErrorKey key, std::string cause) { throw RunTimeError(key, CallScope::Current(), std::move(cause)); }

void RaiseError(ErrorNumber number) { RaiseError(ErrorKey{kErrorGroup, number}); }

void RaiseError(ErrorNumber number, std::string cause) {
  throw RunTimeError(ErrorKey{kErrorGroup, number}, CallScope::Current(), std::move(cause));
}
