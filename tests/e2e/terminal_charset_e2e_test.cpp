// The terminal's character set on a pseudo-terminal: UTF-8 glyphs and typed characters where the environment
// names a UTF-8 locale, also one that the C library cannot load; ASCII and '?' otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pty_dialogue.h"
#include "support/pty_session.h"

namespace e2e {
namespace {

// "ab", Ctrl-A (code 1, the glyph U+263A) and a typed e acute (code 130 in code page 437) at the count
// question: in UTF-8 the glyph and the character; otherwise each of them, and each byte typed, a '?'.
TEST(TerminalCharacterSet, Utf8WhereTheEnvironmentNamesIt) {
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    std::string answer;
    int position;
  };
  const std::string utf8_answer = "ab\u263A\u00E9";
  const std::vector<Case> kCases = {
      {"a locale the C library has", {"LC_ALL=C.UTF-8"}, utf8_answer, 4},
      {"a UTF-8 locale no C library has", {"LC_ALL=xx_XX.UTF-8"}, utf8_answer, 4},
      {"LC_CTYPE with LC_ALL empty", {"LC_ALL=", "LANG=C", "LC_CTYPE=xx_XX.utf8"}, utf8_answer, 4},
      {"LANG alone", {"LC_ALL=", "LANG=xx_XX.UTF-8"}, utf8_answer, 4},
      {"LC_ALL C before a UTF-8 LANG", {"LC_ALL=C", "LANG=xx_XX.UTF-8"}, "ab???", 5},
      {"a Latin-1 locale no C library has", {"LC_ALL=xx_XX.ISO-8859-1"}, "ab???", 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    options.extra_environment = c.environment;
    PtySession session(options);
    ASSERT_NO_FATAL_FAILURE(StartAtCountQuestion(session));
    session.Send("ab\x01\xc3\xa9");
    const CursorPosition cursor{kCountRow, kCountAnswerColumn + c.position};
    EXPECT_TRUE(session.WaitUntil([&] {
      return session.RowText(kCountRow) == Asked(kCountPrompt, c.answer) && session.Cursor() == cursor;
    })) << session.Dump();
  }
}

}  // namespace
}  // namespace e2e
