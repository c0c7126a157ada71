// Tests of the Linux path rules: names resolved to full paths, and full paths split and joined.
#include "platform/path_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PathRulesTest, ResolvesAgainstTheDirectoryKeepingLetterCase) {
  struct Case {
    const char* directory;
    const char* name;
    const char* full_path;
  };
  const Case cases[] = {
      {"/home/u", "lotto.tmp", "/home/u/lotto.tmp"},
      {"/home/u", "./lotto.tmp", "/home/u/lotto.tmp"},
      {"/home/u", "../u/LOTTO.TMP", "/home/u/LOTTO.TMP"},
      {"/home/u", "..", "/home"},
      {"/home/u", "a\\b", "/home/u/a/b"},         // the backslash separates parts too
      {"/home/u", "/x//y/./", "/x/y"},            // an absolute name stands alone
      {"/home/u", "\\x", "/x"},
      {"/", "../../x", "/x"},                     // ".." of the root is the root
      {"/my\\dir", "f", "/my\\dir/f"},            // a directory's own backslash is kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.directory) + " + " + c.name);
    EXPECT_EQ(JoinAndResolve(c.directory, c.name), c.full_path);
  }
}

TEST(PathRulesTest, FullPathsSplitAtTheLastSlash) {
  struct Case {
    const char* full_path;
    const char* directory;
    const char* last_part;
  };
  const Case cases[] = {
      {"/home/u/lotto.tmp", "/home/u", "lotto.tmp"},
      {"/lotto.tmp", "/", "lotto.tmp"},
      {"/my\\dir/f", "/my\\dir", "f"},  // a backslash in a full path is part of a name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full_path);
    EXPECT_EQ(DirectoryOfPath(c.full_path), c.directory);
    EXPECT_EQ(LastPartOfPath(c.full_path), c.last_part);
    EXPECT_EQ(PathIn(c.directory, c.last_part), c.full_path);
  }
}

TEST(PathRulesTest, LetterCaseCountsAndBothSlashesStartAtTheRoot) {
  EXPECT_TRUE(SamePath("/home/u/lotto.tmp", "/home/u/lotto.tmp"));
  EXPECT_FALSE(SamePath("/home/u/lotto.tmp", "/home/u/LOTTO.TMP"));
  EXPECT_FALSE(SameNameCharacter('a', 'A'));
  EXPECT_TRUE(IsAbsoluteName("/x"));
  EXPECT_TRUE(IsAbsoluteName("\\x"));
  EXPECT_FALSE(IsAbsoluteName("x/y"));
  EXPECT_FALSE(IsAbsoluteName(""));
  EXPECT_EQ(LastNameSeparator("a\\b/c"), 3u);
}

}  // namespace
