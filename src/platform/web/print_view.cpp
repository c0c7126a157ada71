// Pages of a print job: one pass over the printer's bytes.
#include "platform/web/print_view.h"

#include <cstdint>

#include "platform/shared/vt/cp437.h"

namespace {
constexpr char kFormFeed = '\f';
constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';

// The job without the line ends that follow its last form feed, when nothing else does.
std::string_view WithoutTrailingLineEnds(std::string_view job) {
  size_t form_feed = job.rfind(kFormFeed);
  if (form_feed == std::string_view::npos) return job;
  std::string_view rest = job.substr(form_feed + 1);
  if (rest.find_first_not_of("\r\n") != std::string_view::npos) return job;
  return job.substr(0, form_feed + 1);
}
}  // namespace

std::string PrintablePages(std::string_view job) {
  job = WithoutTrailingLineEnds(job);
  if (!job.empty() && job.back() == kFormFeed) job.remove_suffix(1);  // the last page needs no break after it
  std::string pages;
  pages.reserve(job.size());
  for (size_t i = 0; i < job.size(); ++i) {
    const auto code = static_cast<uint8_t>(job[i]);
    if (job[i] == kCarriageReturn) {
      pages += kLineFeed;
      if (i + 1 < job.size() && job[i + 1] == kLineFeed) ++i;
    } else if (job[i] == kLineFeed || job[i] == kFormFeed) {
      pages += job[i];
    } else if (code >= 0x20) {
      AppendUtf8(pages, Cp437ToUnicode(code));
    }
  }
  return pages;
}
