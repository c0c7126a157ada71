// Tests of the Windows path rules: drives and shares, "\" and "/", "." and "..", letter case, the program's
// code page 437 names, and the name Windows is given for a long path (\\?\), on real files under wine too.
#include "platform/path_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/windows/file_rules.h"

namespace {

// A name is read relative to the directory and resolved part by part: from C:\Users\ann,
// ..\bob\x.txt drops ann and gives C:\Users\bob\x.txt. A share's root is \\server\share, so the
// second ".." above dir stops there and the share's name is kept. A "/" in the name comes out as
// "\".
TEST(WindowsPathRules, JoinAndResolve) {
  struct Case {
    const char* directory;
    const char* name;
    const char* path;
  };
  const Case kCases[] = {
      {"C:\\Users\\ann", "lotto.tmp", "C:\\Users\\ann\\lotto.tmp"},
      {"C:\\Users\\ann", "..\\bob\\x.txt", "C:\\Users\\bob\\x.txt"},
      {"C:\\Users\\ann", "./sub/x.txt", "C:\\Users\\ann\\sub\\x.txt"},
      {"C:\\", "lotto.tmp", "C:\\lotto.tmp"},
      {"C:\\Users\\ann", "\\temp\\x", "C:\\temp\\x"},  // from the root of the directory's drive
      {"C:\\a", "..\\..\\..", "C:\\"},                   // ".." of the root is the root
      {"\\\\server\\share\\dir", "..\\..\\x", "\\\\server\\share\\x"},
      {"C:\\a", "\x82t\x82.txt", "C:\\a\\\xC3\xA9t\xC3\xA9.txt"},  // code page 437's e acute, as UTF-8
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.directory) + " + " + c.name);
    EXPECT_EQ(JoinAndResolve(c.directory, c.name), c.path);
  }
}

// A root keeps its final "\" and other directories lose theirs, so PathIn must add a "\" only
// where the directory does not already end in one.
TEST(WindowsPathRules, PartsOfAFullPath) {
  EXPECT_EQ(DirectoryOfPath("C:\\Users\\ann\\lotto.tmp"), "C:\\Users\\ann");
  EXPECT_EQ(DirectoryOfPath("C:\\lotto.tmp"), "C:\\");
  EXPECT_EQ(DirectoryOfPath("\\\\server\\share\\lotto.tmp"), "\\\\server\\share\\");  // a root, as for a drive
  EXPECT_EQ(LastPartOfPath("C:\\Users\\ann\\lotto.tmp"), "lotto.tmp");
  EXPECT_EQ(PathIn("C:\\", "lotto.tmp"), "C:\\lotto.tmp");
  EXPECT_EQ(PathIn("C:\\Users", "lotto.tmp"), "C:\\Users\\lotto.tmp");
  // A name that starts with either slash counts as absolute although it has no drive;
  // JoinAndResolve then takes the drive from the directory.
  EXPECT_TRUE(IsAbsoluteName("\\lotto.tmp"));
  EXPECT_TRUE(IsAbsoluteName("/lotto.tmp"));
  EXPECT_FALSE(IsAbsoluteName("lotto.tmp"));
}

// Folding has to reach beyond A to Z: the two acute letters differ in their second UTF-8 byte, 89
// against A9, and still count as the same name.
TEST(WindowsPathRules, LetterCaseDoesNotCount) {
  EXPECT_TRUE(SamePath("C:\\Users\\Ann\\LOTTO.TMP", "c:\\users\\ann\\lotto.tmp"));
  EXPECT_TRUE(SamePath("C:\\\xC3\x89T\xC3\x89", "C:\\\xC3\xA9t\xC3\xA9"));  // E acute and e acute
  EXPECT_FALSE(SamePath("C:\\a\\lotto.tmp", "C:\\b\\lotto.tmp"));
  EXPECT_TRUE(SameNameCharacter('l', 'L'));
  EXPECT_FALSE(SameNameCharacter('l', 'i'));
}

// A full path of n characters: C:\ and parts of at most 100 characters.
std::string PathOfLength(size_t length, const std::string& start = "C:\\") {
  std::string path = start;
  while (path.size() < length) {
    // The difference counts the last "\" itself, so more than 100 means that 100 characters
    // already follow it.
    bool part_full = path.size() - path.find_last_of('\\') > 100;
    // No "\" is put as the last character, so the path always ends in a name. For 259 characters,
    // separators fall at indexes 2, 103 and 204, and 54 letters follow.
    path += part_full && path.size() + 1 < length ? '\\' : 'd';
  }
  return path;
}

TEST(WindowsPathRules, LongPathsAreGivenWithTheLongPrefix) {
  struct Case {
    const char* name;
    std::string path;
    std::wstring system_path;
  };
  const std::string long_path = PathOfLength(300);
  // For a share, UNC stands in place of the first of its two leading backslashes, which is why the
  // expected text starts at begin() + 1.
  const std::string long_share = PathOfLength(300, "\\\\server\\share\\");
  const std::wstring wide_long_path(long_path.begin(), long_path.end());
  // MAX_PATH is 260 and counts the closing null, so 259 characters are the longest path given as
  // it is; one more brings the prefix.
  const std::string edge = PathOfLength(MAX_PATH - 1);
  const std::string over = PathOfLength(MAX_PATH);
  const Case kCases[] = {
      {"a short path", "C:\\Users\\ann\\lotto.tmp", L"C:\\Users\\ann\\lotto.tmp"},
      {"259 characters", edge, std::wstring(edge.begin(), edge.end())},
      {"260 characters", over, L"\\\\?\\" + std::wstring(over.begin(), over.end())},
      {"300 characters", long_path, L"\\\\?\\" + wide_long_path},
      {"a share's", long_share, L"\\\\?\\UNC" + std::wstring(long_share.begin() + 1, long_share.end())},
      {"one that has the prefix", "\\\\?\\" + long_path, L"\\\\?\\" + wide_long_path},
      {"a device", "\\\\.\\LPT1", L"\\\\.\\LPT1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SystemPathOf(c.path), c.system_path);
  }
  EXPECT_EQ(SystemPathOf(JoinAndResolve(long_path, "sub/../lotto.tmp")), L"\\\\?\\" + wide_long_path + L"\\lotto.tmp");
}

// The pick file's calls on a file whose full path is over 300 characters long, in the temporary directory.
TEST(WindowsPathRules, FileCallsTakeALongPath) {
  wchar_t temp[MAX_PATH + 1] = {};
  ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
  std::string directory = Utf8FromWide(temp);
  directory.pop_back();  // its final "\"
  directory = PathIn(directory, "numora-long-path");
  // Parents stand before their children. Each further part adds 101 characters, so a start of 47
  // grows to 148, 249 and 350.
  std::vector<std::string> made = {directory};
  while (directory.size() < 300) made.push_back(directory = PathIn(directory, std::string(100, 'd')));
  for (const std::string& part : made) {
    // CreateDirectoryW makes just the last part of a path, hence the order from the outside in. A
    // directory left by a run that stopped early is accepted.
    ASSERT_TRUE(CreateDirectoryW(SystemPathOf(part).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
        << part.size();
  }
  const std::string path = PathIn(directory, "lotto.tmp");
  OpenedFile created = CreateRegularFile(path);
  ASSERT_EQ(created.refusal, FileRefusal::kNone) << created.cause;
  const std::string line = " Lotto Quick pick :  1  2  3  4  5  6\r\n";
  EXPECT_EQ(created.file.Write({reinterpret_cast<const uint8_t*>(line.data()), line.size()}).count, line.size());
  EXPECT_EQ(created.file.Close(), FileRefusal::kNone);
  EXPECT_TRUE(IsRegularFile(path));
  EXPECT_EQ(RegularFilesIn(directory), std::vector<std::string>{"lotto.tmp"});
  OpenedFile opened = OpenRegularFile(path, FileAccess::kReadOnly);
  ASSERT_EQ(opened.refusal, FileRefusal::kNone) << opened.cause;
  // One byte more than the line, so that a file longer than what was written gives a larger count
  // and fails the comparison.
  std::string read(line.size() + 1, '\0');
  TransferResult got = opened.file.Read({reinterpret_cast<uint8_t*>(read.data()), read.size()});
  EXPECT_EQ(read.substr(0, got.count), line);
  EXPECT_EQ(opened.file.Close(), FileRefusal::kNone);
  EXPECT_EQ(RemoveFile(path), FileRefusal::kNone);
  // From the innermost outwards, because RemoveDirectoryW takes only empty directories.
  for (auto part = made.rbegin(); part != made.rend(); ++part) {
    EXPECT_TRUE(RemoveDirectoryW(SystemPathOf(*part).c_str())) << part->size();
  }
}

}  // namespace
