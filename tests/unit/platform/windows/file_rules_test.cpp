// Tests of the Windows rules of files: Windows error codes in the terms of the file tables, what may stand
// under a file's name (reparse points by their tags), and Windows' own words for a code.
#include "platform/windows/file_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WindowsErrorTable, CodesMeanTheFileTablesRefusals) {
  struct Case {
    DWORD error;
    FileRefusal refusal;
  };
  const Case kCases[] = {
      {ERROR_FILE_NOT_FOUND, FileRefusal::kMissing},       {ERROR_PATH_NOT_FOUND, FileRefusal::kPathMissing},
      {ERROR_INVALID_DRIVE, FileRefusal::kPathMissing},    {ERROR_BAD_NETPATH, FileRefusal::kPathMissing},
      {ERROR_SHARING_VIOLATION, FileRefusal::kInUse},      {ERROR_LOCK_VIOLATION, FileRefusal::kInUse},
      {ERROR_WRITE_PROTECT, FileRefusal::kWriteProtected}, {ERROR_ACCESS_DENIED, FileRefusal::kAccessRefused},
      {ERROR_DISK_FULL, FileRefusal::kNoRoom},             {ERROR_HANDLE_DISK_FULL, FileRefusal::kNoRoom},
      {ERROR_NOT_ENOUGH_QUOTA, FileRefusal::kNoRoom},      {ERROR_TOO_MANY_OPEN_FILES, FileRefusal::kNoFreeHandle},
      {ERROR_CRC, FileRefusal::kDeviceFailure},            {ERROR_NOT_READY, FileRefusal::kDeviceFailure},
      {ERROR_FILE_EXISTS, FileRefusal::kExists},           {ERROR_ALREADY_EXISTS, FileRefusal::kExists},
      {ERROR_INVALID_PARAMETER, FileRefusal::kOther},      {ERROR_SUCCESS, FileRefusal::kOther},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(RefusalOf(c.error), c.refusal);
  }
}

// Only what is no file, or leads to another one, is refused: directories, devices and the name surrogates
// (symbolic links, junctions and mount points, WSL's links); never a reparse point of data, such as a
// OneDrive placeholder, deduplicated or compressed data.
TEST(WindowsReparseTags, OnlyNameSurrogatesAreRefused) {
  constexpr DWORD kReparse = FILE_ATTRIBUTE_REPARSE_POINT;
  struct Case {
    const char* name;
    DWORD attributes;
    DWORD tag;
    bool refused;
  };
  const Case kCases[] = {
      {"a file", FILE_ATTRIBUTE_ARCHIVE, 0, false},
      {"a read-only hidden file", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, 0, false},
      {"a directory", FILE_ATTRIBUTE_DIRECTORY, 0, true},
      {"a device", FILE_ATTRIBUTE_DEVICE, 0, true},
      {"a symbolic link", kReparse, IO_REPARSE_TAG_SYMLINK, true},
      {"a symbolic link to a directory", kReparse | FILE_ATTRIBUTE_DIRECTORY, IO_REPARSE_TAG_SYMLINK, true},
      {"a junction or mount point", kReparse | FILE_ATTRIBUTE_DIRECTORY, IO_REPARSE_TAG_MOUNT_POINT, true},
      {"a mount point's tag on a file", kReparse, IO_REPARSE_TAG_MOUNT_POINT, true},
      {"a WSL symbolic link", kReparse, 0xA000001D, true},
      {"a OneDrive placeholder", kReparse | FILE_ATTRIBUTE_ARCHIVE, IO_REPARSE_TAG_CLOUD, false},
      {"a OneDrive placeholder of its first kind", kReparse, IO_REPARSE_TAG_CLOUD_1, false},
      {"a cloud placeholder not yet downloaded", kReparse | FILE_ATTRIBUTE_OFFLINE | 0x00400000, 0x9000F01A, false},
      {"OneDrive's own tag", kReparse, IO_REPARSE_TAG_ONEDRIVE, false},
      {"deduplicated data", kReparse | FILE_ATTRIBUTE_SPARSE_FILE, IO_REPARSE_TAG_DEDUP, false},
      {"a compressed system file", kReparse, IO_REPARSE_TAG_WOF, false},
      {"a storage manager's file", kReparse, IO_REPARSE_TAG_HSM, false},
      {"single-instance storage", kReparse, IO_REPARSE_TAG_SIS, false},
      {"a tag without a reparse point", FILE_ATTRIBUTE_ARCHIVE, IO_REPARSE_TAG_SYMLINK, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RefusedEntry(c.attributes, c.tag), c.refused);
  }
}

// Windows' words for a code are one line without a final full stop; a code it has no words for is named.
TEST(WindowsWords, OneLinePerCode) {
  for (DWORD error : {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_SHARING_VIOLATION, ERROR_INVALID_HANDLE,
                      ERROR_INVALID_PARAMETER}) {
    SCOPED_TRACE(error);
    std::string words = SystemMessage(error);
    EXPECT_FALSE(words.empty());
    EXPECT_EQ(words.find_first_of("\r\n"), std::string::npos) << words;
    EXPECT_NE(words.back(), '.') << words;
    EXPECT_NE(words.back(), ' ') << words;
    EXPECT_FALSE(words.starts_with("error ")) << words;
  }
  EXPECT_EQ(SystemMessage(0x2FFFFFFF), "error 805306367");
}

}  // namespace
