// The plain-words lines that standard error carries after the terminal is given back.
#include <gtest/gtest.h>

#include "ending.h"

TEST(DiagnosticLines, EachCauseLineIsNamedAfterTheProgram) {
  struct Case {
    const char* causes;
    const char* expected;
  };
  constexpr Case kCases[] = {
      {"", ""},
      {"the terminal is 79x24; NUMORA needs at least 80x24", "numora: the terminal is 79x24; NUMORA needs at least 80x24\n"},
      {"one\ntwo\n", "numora: one\nnumora: two\n"},
      {"one\n\ntwo", "numora: one\nnumora: two\n"},  // empty lines are left out
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.causes);
    EXPECT_EQ(DiagnosticLines(c.causes), c.expected);
  }
}
