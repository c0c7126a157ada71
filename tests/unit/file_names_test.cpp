// Tests of names: device names told from file names, and wildcard matches.
#include "devices/file_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(FileNamesTest, WildcardsMatchAnyRunOrOneCharacter) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.tmp", "lotto.tmp", true},   {"*.tmp", "lotto.txt", false}, {"lotto.???", "lotto.tmp", true},
      {"lotto.???", "lotto.tm", false}, {"*", "x", true},            {"l*o*p", "lotto.tmp", true},
      {"*.tmp", ".hidden.tmp", false}, {".*", ".hidden.tmp", true},  {"lotto.tmp", "LOTTO.TMP", false},
      {"a*", "", false},              {"*a", "bab", false},          {"**b", "ab", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches);
  }
}

// Case is ignored here, and the text after the colon comes back unchanged with its blanks: "Lpt2:
// x" gives port 2 and option " x". The port is 0 for a device that is not a printer, such as COM1.
TEST(FileNamesTest, DeviceNamesNeedTheColonFifthAndATableName) {
  struct Case {
    const char* name;
    bool device;
    int port;
    const char* option;
  };
  const Case cases[] = {
      {"lpt1:bin", true, 1, "bin"}, {"LPT3:", true, 3, ""},  {"Lpt2: x", true, 2, " x"},
      {"kybd:", true, 0, ""},       {"COM1:9600", true, 0, "9600"}, {"pipe:", true, 0, ""},
      {"lpt1", false, 0, ""},       {"lpt4:", false, 0, ""},  {"lpt1x", false, 0, ""},
      {"xlpt1:", false, 0, ""},     {"lotto.tmp", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<DeviceName> device = FindDeviceName(c.name);
    ASSERT_EQ(device.has_value(), c.device);
    if (!device) continue;
    EXPECT_EQ(device->printer_port, c.port);
    EXPECT_EQ(device->option_text, c.option);
  }
}

}  // namespace
