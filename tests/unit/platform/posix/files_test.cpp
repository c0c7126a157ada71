// Tests of the platform's files: the safe open, creation, block transfers, the cut, removal, listing
// and the current directory, on real files in a temporary directory.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "temp_directory.h"

namespace {

using FilesTest = TempDirectoryTest;

// Reads a whole file through a PlatformFile in blocks of the given size.
std::string ReadThrough(PlatformFile& file, size_t block) {
  std::string contents;
  std::vector<uint8_t> buffer(block);
  // Ends at a count of zero, which marks the end of the file, or at a refusal. A short block is
  // not the end: 12 bytes read in blocks of 5 arrive as 5, 5, 2 and then 0. The check inside is an
  // EXPECT because an ASSERT cannot be used in a function that returns a value.
  for (;;) {
    TransferResult read = file.Read(buffer);
    EXPECT_EQ(read.refusal, FileRefusal::kNone);
    if (read.count == 0 || read.refusal != FileRefusal::kNone) return contents;
    // Only the first count bytes belong to this read; after a short one the rest of the buffer
    // still holds bytes of the block before.
    contents.append(buffer.begin(), buffer.begin() + static_cast<long>(read.count));
  }
}

// The span borrows the characters, so the string must outlive its use. A literal passed here
// becomes a temporary that lives to the end of the full expression, long enough for a Write in the
// same statement.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST_F(FilesTest, OpenRefusesEverythingButAnExistingRegularFileWithoutBlocking) {
  WriteFile(PathOf("plain"), "x");
  ASSERT_EQ(symlink(PathOf("plain").c_str(), PathOf("link").c_str()), 0);
  ASSERT_EQ(symlink(PathOf("nowhere").c_str(), PathOf("dangling").c_str()), 0);
  // No process opens the other end, so a plain blocking open of this FIFO would hang the test
  // instead of failing it.
  ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(PathOf("dir").c_str(), 0755), 0);

  struct Case {
    const char* what;
    std::string path;
    // The system reports ENOENT both for a missing last part and for a missing directory before
    // it. The expected values keep the two apart: kMissing when the directory is there,
    // kPathMissing when it is not or is no directory.
    FileRefusal expected;
    std::string cause;  // in plain words, for standard error
  };
  const std::string& d = directory_;
  const Case cases[] = {
      {"missing file", PathOf("missing"), FileRefusal::kMissing, "missing in " + d + ": No such file or directory"},
      {"missing directory", PathOf("nodir/missing"), FileRefusal::kPathMissing,
       "missing in " + d + "/nodir: No such file or directory"},
      {"a file used as a directory", PathOf("plain/missing"), FileRefusal::kPathMissing,
       "missing in " + d + "/plain: Not a directory"},
      {"link to a regular file", PathOf("link"), FileRefusal::kAccessRefused,
       "link is a symbolic link; it is left alone"},
      {"dangling link", PathOf("dangling"), FileRefusal::kAccessRefused,
       "dangling is a symbolic link; it is left alone"},
      {"FIFO without a writer or reader", PathOf("fifo"), FileRefusal::kAccessRefused,
       "fifo is a named pipe; it is left alone"},
      {"directory", PathOf("dir"), FileRefusal::kAccessRefused, "dir is a directory; it is left alone"},
      {"character device", "/dev/null", FileRefusal::kAccessRefused, "null is a device; it is left alone"},
  };
  // Both directions are needed because the system treats them differently: a non-blocking open of
  // a FIFO without a partner succeeds for reading but fails with ENXIO for writing, and a
  // directory opens for reading only. Refusal and cause must come out the same either way.
  for (FileAccess access : {FileAccess::kReadOnly, FileAccess::kWriteOnly}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (access == FileAccess::kReadOnly ? " for reading" : " for writing"));
      OpenedFile opened = OpenRegularFile(c.path, access);
      EXPECT_EQ(opened.refusal, c.expected);
      EXPECT_EQ(opened.cause, c.cause);
      EXPECT_FALSE(opened.file.IsOpen());
    }
  }
  EXPECT_EQ(FileContents(PathOf("plain")), "x");
  // The counterpart to the refusals: the same file that could not be reached through its link
  // opens under its own name.
  EXPECT_TRUE(OpenRegularFile(PathOf("plain"), FileAccess::kWriteOnly).file.IsOpen());
}

TEST_F(FilesTest, OpenedFileBlocksAgainAndIsNotInherited) {
  WriteFile(PathOf("plain"), "x");
  OpenedFile opened = OpenRegularFile(PathOf("plain"), FileAccess::kReadOnly);
  ASSERT_TRUE(opened.file.IsOpen());
  // The descriptor is found through /proc by the file it names.
  bool checked = false;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // The link in /proc holds the resolved path, so this match needs a temporary directory whose
    // own path contains no symbolic link. The error code overload keeps an entry that cannot be
    // read from throwing.
    if (std::filesystem::read_symlink(entry.path(), error).string() != PathOf("plain")) continue;
    int descriptor = std::stoi(entry.path().filename().string());
    // O_NONBLOCK is a status flag read with F_GETFL, while FD_CLOEXEC is a descriptor flag read
    // with F_GETFD; neither call shows the other's flag.
    EXPECT_EQ(fcntl(descriptor, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0);
    checked = true;
  }
  // Without this the test would pass with nothing checked if no descriptor matched.
  EXPECT_TRUE(checked);
}

TEST_F(FilesTest, CreateMakesOnlyNewNamesAndNeverFollowsALink) {
  OpenedFile created = CreateRegularFile(PathOf("new"));
  ASSERT_EQ(created.refusal, FileRefusal::kNone);
  EXPECT_EQ(created.file.Close(), FileRefusal::kNone);
  EXPECT_EQ(FileContents(PathOf("new")), "");

  WriteFile(PathOf("old"), "keep");
  EXPECT_EQ(CreateRegularFile(PathOf("old")).refusal, FileRefusal::kExists);
  EXPECT_EQ(FileContents(PathOf("old")), "keep");

  // An O_CREAT open without O_EXCL would follow this link and create its target, so the target
  // must still be missing afterwards.
  ASSERT_EQ(symlink(PathOf("target").c_str(), PathOf("dangling").c_str()), 0);
  EXPECT_EQ(CreateRegularFile(PathOf("dangling")).refusal, FileRefusal::kExists);
  EXPECT_EQ(FileContents(PathOf("target")), "<missing>");

  EXPECT_EQ(CreateRegularFile(PathOf("nodir/new")).refusal, FileRefusal::kPathMissing);
}

// The modification time of a file, in nanoseconds.
long long ModifiedNs(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0);
  // Widened before multiplying; 1000000000 seconds give 10^18 nanoseconds, which still fits in 64
  // signed bits.
  return static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec;
}

TEST_F(FilesTest, CutTouchesOnlyAFileThatGoesOnPastThePosition) {
  // A file that ends at the position (here an empty one at 0) is left alone: not even its time changes.
  WriteFile(PathOf("empty"), "");
  // Access time first, then modification time. Both lie far in the past, so a truncation, even one
  // to the same length, would show as a jump to the present.
  const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, PathOf("empty").c_str(), long_ago, 0), 0);
  OpenedFile empty = OpenRegularFile(PathOf("empty"), FileAccess::kWriteOnly);
  EXPECT_EQ(empty.file.CutHere(), FileRefusal::kNone);
  EXPECT_EQ(empty.file.Close(), FileRefusal::kNone);
  EXPECT_EQ(ModifiedNs(PathOf("empty")), 1000000000LL * 1000000000LL);

  // A longer one is cut at the position, also past the start.
  WriteFile(PathOf("longer"), std::string(2000, 'o'));
  OpenedFile longer = OpenRegularFile(PathOf("longer"), FileAccess::kWriteOnly);
  // The write moves the position to 5, so the cut drops the other 1995 bytes; without it the file
  // would read "hello" followed by them.
  EXPECT_EQ(longer.file.Write(Bytes("hello")).count, 5u);
  EXPECT_EQ(longer.file.CutHere(), FileRefusal::kNone);
  EXPECT_EQ(longer.file.Close(), FileRefusal::kNone);
  EXPECT_EQ(FileContents(PathOf("longer")), "hello");
}

TEST_F(FilesTest, WritesReadsAndCutsAtTheCurrentPosition) {
  WriteFile(PathOf("data"), std::string(2000, 'o'));
  OpenedFile writer = OpenRegularFile(PathOf("data"), FileAccess::kWriteOnly);
  ASSERT_TRUE(writer.file.IsOpen());
  EXPECT_EQ(FileContents(PathOf("data")), std::string(2000, 'o'));  // opening alone cuts nothing
  // The position is still 0, so everything goes, and the write that follows starts at the
  // beginning of the file.
  EXPECT_EQ(writer.file.CutHere(), FileRefusal::kNone);
  EXPECT_EQ(FileContents(PathOf("data")), "");
  TransferResult written = writer.file.Write(Bytes("hello, world"));
  EXPECT_EQ(written.refusal, FileRefusal::kNone);
  EXPECT_EQ(written.count, 12u);
  EXPECT_EQ(writer.file.Close(), FileRefusal::kNone);
  EXPECT_FALSE(writer.file.IsOpen());
  EXPECT_EQ(writer.file.Close(), FileRefusal::kNone);  // a second close does nothing

  OpenedFile reader = OpenRegularFile(PathOf("data"), FileAccess::kReadOnly);
  ASSERT_TRUE(reader.file.IsOpen());
  EXPECT_EQ(ReadThrough(reader.file, 5), "hello, world");
}

TEST_F(FilesTest, WriteFailuresTellTheirCause) {
  // An error number of 0 stands for a write that took fewer bytes than asked without an error; it
  // gets the same words as ENOSPC. Other errors name the directory and the system's own message.
  EXPECT_EQ(WriteRefusalCause(PathOf("lotto.tmp"), 0), "disk full writing lotto.tmp");  // a short write
  EXPECT_EQ(WriteRefusalCause(PathOf("lotto.tmp"), ENOSPC), "disk full writing lotto.tmp");
  EXPECT_EQ(WriteRefusalCause(PathOf("lotto.tmp"), EFBIG), "writing lotto.tmp in " + directory_ + ": File too large");
  EXPECT_EQ(WriteRefusalCause(PathOf("lotto.tmp"), EROFS),
            "writing lotto.tmp in " + directory_ + ": Read-only file system");
}

TEST_F(FilesTest, FileSizeLimitGivesAShortWriteThenNoRoom) {
  OpenedFile writer = CreateRegularFile(PathOf("limited"));
  ASSERT_TRUE(writer.file.IsOpen());
  FileSizeLimit limit(100);
  std::string block(512, 'b');
  // A write that starts below the limit takes what fits, 100 of 512 bytes, and reports no refusal.
  // Callers must therefore compare the count too; only the next write, starting at the limit, is
  // refused.
  TransferResult first = writer.file.Write(Bytes(block));
  EXPECT_EQ(first.refusal, FileRefusal::kNone);
  EXPECT_EQ(first.count, 100u);
  TransferResult second = writer.file.Write(Bytes(block));
  EXPECT_EQ(second.refusal, FileRefusal::kNoRoom);
  EXPECT_EQ(second.count, 0u);
}

TEST_F(FilesTest, RemoveRefusesMissingNamesAndDirectories) {
  WriteFile(PathOf("gone"), "x");
  EXPECT_EQ(RemoveFile(PathOf("gone")), FileRefusal::kNone);
  EXPECT_EQ(FileContents(PathOf("gone")), "<missing>");
  EXPECT_EQ(RemoveFile(PathOf("gone")), FileRefusal::kMissing);
  ASSERT_EQ(mkdir(PathOf("dir").c_str(), 0755), 0);
  // The directory is empty, so a removal built on C's remove() would delete it.
  EXPECT_EQ(RemoveFile(PathOf("dir")), FileRefusal::kAccessRefused);
}

TEST_F(FilesTest, OnlyRegularFilesCountAsFiles) {
  WriteFile(PathOf("b.tmp"), "x");
  WriteFile(PathOf("a.tmp"), "x");
  WriteFile(PathOf(".hidden"), "x");
  ASSERT_EQ(symlink(PathOf("a.tmp").c_str(), PathOf("link.tmp").c_str()), 0);
  ASSERT_EQ(mkfifo(PathOf("fifo.tmp").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(PathOf("dir.tmp").c_str(), 0755), 0);

  std::optional<std::vector<std::string>> names = RegularFilesIn(directory_);
  ASSERT_TRUE(names.has_value());
  // Compared as an ordered list, though b.tmp was made first and the system lists names in no
  // fixed order: the result must come sorted by byte value, where the dot precedes letters.
  EXPECT_EQ(*names, (std::vector<std::string>{".hidden", "a.tmp", "b.tmp"}));
  // A directory that cannot be listed gives no value, distinct from an empty list.
  EXPECT_FALSE(RegularFilesIn(PathOf("nodir")).has_value());

  EXPECT_TRUE(IsRegularFile(PathOf("a.tmp")));
  // The link leads to a regular file, yet the name itself is judged, not what it points to.
  EXPECT_FALSE(IsRegularFile(PathOf("link.tmp")));
  EXPECT_FALSE(IsRegularFile(PathOf("fifo.tmp")));
  EXPECT_FALSE(IsRegularFile(PathOf("dir.tmp")));
  EXPECT_FALSE(IsRegularFile(PathOf("missing")));
}

TEST_F(FilesTest, CurrentDirectoryIsTheWorkingDirectoryUntilItIsRemoved) {
  EXPECT_EQ(CurrentDirectory(), std::optional<std::string>(directory_));
  ASSERT_EQ(mkdir(PathOf("doomed").c_str(), 0755), 0);
  ASSERT_EQ(chdir(PathOf("doomed").c_str()), 0);
  ASSERT_EQ(rmdir(PathOf("doomed").c_str()), 0);
  // The process still stands in the removed directory, which no longer has a path to report.
  EXPECT_FALSE(CurrentDirectory().has_value());
}

TEST_F(FilesTest, PermissionBitsRefuseAccess) {
  if (!PermissionsApply()) GTEST_SKIP() << "permission bits do not bind the superuser";
  WriteFile(PathOf("read_only"), "x");
  ASSERT_EQ(chmod(PathOf("read_only").c_str(), 0444), 0);
  EXPECT_EQ(OpenRegularFile(PathOf("read_only"), FileAccess::kWriteOnly).refusal,
            FileRefusal::kAccessRefused);
  // Creating a name needs write permission on the directory, which 0555 withholds from its owner
  // too.
  ASSERT_EQ(mkdir(PathOf("locked").c_str(), 0555), 0);
  EXPECT_EQ(CreateRegularFile(PathOf("locked/new")).refusal, FileRefusal::kAccessRefused);
}

}  // namespace
