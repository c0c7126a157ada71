// The printable view of a print job: pages at the form feeds, no blank sheet, code page 437 glyphs.
#include "platform/web/print_view.h"

#include <gtest/gtest.h>

namespace {

TEST(PrintView, PagesOfAPrintJob) {
  struct Case {
    const char* name;
    std::string job;
    std::string pages;
  };
  const Case kCases[] = {
      {"lines end at CR LF", "one\r\ntwo\r\n", "one\ntwo\n"},
      {"a form feed ends a page", "one\r\n\f\r\ntwo\r\n", "one\n\f\ntwo\n"},
      {"line ends after the last form feed make no page", "manual\r\n\f\r\n", "manual\n"},
      {"a job ending in a form feed has no page after it", "manual\r\n\f", "manual\n"},
      {"text after the last form feed is a page", "a\f\r\nb", "a\f\nb"},
      {"glyphs are code page 437's", std::string("\xC9\xCD\xBB", 3), "\u2554\u2550\u2557"},
      {"other control codes show nothing", "a\x07" "b\x01", "ab"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PrintablePages(c.job), c.pages);
  }
}

}  // namespace
