// Tests of the terminal's character set as the display decides it: the locale names that mean UTF-8, and the
// environment's name deciding where the C library stays in its C locale (as when it cannot load a locale).
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/posix/terminal.h"
#include "platform/shared/vt/renderer.h"

namespace {

TEST(RenderOptions, LocaleNamesThatMeanUtf8) {
  struct Case {
    const char* name;
    bool utf8;
  };
  const Case kCases[] = {
      {"C.UTF-8", true},      {"en_US.UTF-8", true}, {"de_DE.utf8", true},       {"fr_FR.Utf-8@euro", true},
      {"xx_XX.UTF8", true},   {"C", false},          {"POSIX", false},           {"en_US", false},
      {"en_US.ISO-8859-1", false}, {"ja_JP.EUC-JP", false}, {"en_US@utf8", false}, {"", false},
      {"en_US.UTF-16", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LocaleNameIsUtf8(c.name), c.utf8);
  }
}

// Sets or clears the three locale variables for one test and gives them back after it.
class LocaleVariables : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C") << "the unit tests run in the C library's C locale";
    for (int i = 0; i < 3; ++i) {
      const char* value = std::getenv(kNames[i]);
      if (value != nullptr) saved_[i] = value;
    }
  }
  void TearDown() override {
    for (int i = 0; i < 3; ++i) Set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }
  static void Set(const char* name, const char* value) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::optional<std::string> saved_[3];
};

// The C library here stays in its C locale, as a static one does when it cannot load the locale named; the
// first of LC_ALL, LC_CTYPE and LANG that is set and not empty decides.
TEST_F(LocaleVariables, EnvironmentsNameDecidesWhereTheLibraryHasNoSuchLocale) {
  struct Case {
    const char* name;
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  };
  const Case kCases[] = {
      {"LANG alone", nullptr, nullptr, "xx_XX.UTF-8", true},
      {"LC_CTYPE before LANG", nullptr, "xx_XX.UTF-8", "C", true},
      {"LC_CTYPE C before a UTF-8 LANG", nullptr, "C", "xx_XX.UTF-8", false},
      {"LC_ALL before both", "xx_XX.utf8", "C", "C", true},
      {"LC_ALL C before both", "C", "xx_XX.UTF-8", "xx_XX.UTF-8", false},
      {"an empty LC_ALL counts as unset", "", nullptr, "xx_XX.UTF-8", true},
      {"an empty LC_CTYPE counts as unset", nullptr, "", "C.UTF-8", true},
      {"a Latin-1 name", nullptr, nullptr, "xx_XX.ISO-8859-1", false},
      {"none set", nullptr, nullptr, nullptr, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Set("LC_ALL", c.lc_all);
    Set("LC_CTYPE", c.lc_ctype);
    Set("LANG", c.lang);
    EXPECT_EQ(RenderOptionsFromEnvironment(25, 80).utf8, c.utf8);
  }
}

}  // namespace
