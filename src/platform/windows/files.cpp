// Files on Windows: CreateFileW without following a reparse point and never on a device or directory,
// block transfers with ReadFile and WriteFile, and the one table of Windows error codes read into
// FileRefusals.
#include "platform/files.h"

#include <algorithm>
#include <utility>

#include "platform/path_rules.h"
#include "platform/windows/windows_text.h"

namespace {

HANDLE HandleOf(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }
FileHandle FileHandleOf(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }

// Windows error codes, in the terms of the file tables.
struct ErrorMeaning {
  DWORD error;
  FileRefusal refusal;
};
constexpr ErrorMeaning kErrorMeanings[] = {
    // the file itself, or a directory on its path, is not there
    {ERROR_FILE_NOT_FOUND, FileRefusal::kMissing},
    {ERROR_PATH_NOT_FOUND, FileRefusal::kPathMissing}, {ERROR_INVALID_DRIVE, FileRefusal::kPathMissing},
    {ERROR_BAD_NETPATH, FileRefusal::kPathMissing},    {ERROR_BAD_NET_NAME, FileRefusal::kPathMissing},
    {ERROR_DIRECTORY, FileRefusal::kPathMissing},      {ERROR_INVALID_NAME, FileRefusal::kPathMissing},
    // held open by another program, or locked
    {ERROR_SHARING_VIOLATION, FileRefusal::kInUse},    {ERROR_LOCK_VIOLATION, FileRefusal::kInUse},
    {ERROR_USER_MAPPED_FILE, FileRefusal::kInUse},
    // a write-protected medium
    {ERROR_WRITE_PROTECT, FileRefusal::kWriteProtected},
    // permission, a read-only file, a directory or something else in the file's place
    {ERROR_ACCESS_DENIED, FileRefusal::kAccessRefused}, {ERROR_CANT_ACCESS_FILE, FileRefusal::kAccessRefused},
    {ERROR_CANT_RESOLVE_FILENAME, FileRefusal::kAccessRefused}, {ERROR_NOT_A_REPARSE_POINT, FileRefusal::kAccessRefused},
    // no room
    {ERROR_DISK_FULL, FileRefusal::kNoRoom},           {ERROR_HANDLE_DISK_FULL, FileRefusal::kNoRoom},
    {ERROR_FILE_TOO_LARGE, FileRefusal::kNoRoom},      {ERROR_NOT_ENOUGH_QUOTA, FileRefusal::kNoRoom},
    // no free handle
    {ERROR_TOO_MANY_OPEN_FILES, FileRefusal::kNoFreeHandle}, {ERROR_NO_SYSTEM_RESOURCES, FileRefusal::kNoFreeHandle},
    // the medium failed
    {ERROR_CRC, FileRefusal::kDeviceFailure},          {ERROR_READ_FAULT, FileRefusal::kDeviceFailure},
    {ERROR_WRITE_FAULT, FileRefusal::kDeviceFailure},  {ERROR_GEN_FAILURE, FileRefusal::kDeviceFailure},
    {ERROR_IO_DEVICE, FileRefusal::kDeviceFailure},    {ERROR_NOT_READY, FileRefusal::kDeviceFailure},
    // the name exists (creation only)
    {ERROR_FILE_EXISTS, FileRefusal::kExists},         {ERROR_ALREADY_EXISTS, FileRefusal::kExists},
};

FileRefusal RefusalOf(DWORD error) {
  for (const ErrorMeaning& meaning : kErrorMeanings) {
    if (meaning.error == error) return meaning.refusal;
  }
  return FileRefusal::kOther;
}

// The attributes of what stands under path (a reparse point is not followed), or INVALID_FILE_ATTRIBUTES.
DWORD AttributesOf(const std::string& path) { return GetFileAttributesW(WideFromUtf8(path).c_str()); }

// What stands under path when it is no regular file, in plain words; empty for a regular file or nothing.
std::string KindOf(const std::string& path) {
  DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return "a link";
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "a directory";
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return "a device";
  return {};
}

// The refusal of a failed open or create of path, with its cause.
OpenedFile OpenRefusal(const std::string& path, DWORD error) {
  // A directory in the file's place refuses with "access denied"; it is named as what it is.
  return {PlatformFile(), RefusalOf(error), FileRefusalCause(path, static_cast<int>(error))};
}

// Opens or creates path without following a reparse point; the file is shared as a Linux file is (others
// may read, write and delete it meanwhile).
HANDLE OpenPath(const std::string& path, DWORD access, DWORD disposition) {
  return CreateFileW(WideFromUtf8(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Accepts an opened handle only when it is a regular file on a disk.
OpenedFile AcceptRegular(const std::string& path, HANDLE handle) {
  PlatformFile file(FileHandleOf(handle));
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return {PlatformFile(), FileRefusal::kAccessRefused, FileRefusalCause(path, 0)};
  }
  return {std::move(file), FileRefusal::kNone};
}

}  // namespace

void PlatformFile::Release(FileHandle handle) { CloseHandle(HandleOf(handle)); }

TransferResult PlatformFile::Read(std::span<uint8_t> bytes) {
  DWORD count = 0;
  if (!ReadFile(HandleOf(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr)) {
    DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF) return {0, FileRefusal::kNone};
    return {0, RefusalOf(error), static_cast<int>(error)};
  }
  return {count, FileRefusal::kNone};
}

TransferResult PlatformFile::Write(std::span<const uint8_t> bytes) {
  DWORD count = 0;
  if (!WriteFile(HandleOf(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr)) {
    DWORD error = GetLastError();
    return {0, RefusalOf(error), static_cast<int>(error)};
  }
  return {count, FileRefusal::kNone};
}

FileRefusal PlatformFile::CutHere() {
  HANDLE handle = HandleOf(handle_);
  LARGE_INTEGER position{}, size{};
  if (!SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT) || !GetFileSizeEx(handle, &size)) {
    return RefusalOf(GetLastError());
  }
  // A file that already ends at the position is left alone: the cut would change nothing.
  if (size.QuadPart == position.QuadPart) return FileRefusal::kNone;
  return SetEndOfFile(handle) ? FileRefusal::kNone : RefusalOf(GetLastError());
}

FileRefusal PlatformFile::Close() {
  if (!IsOpen()) return FileRefusal::kNone;
  HANDLE handle = HandleOf(std::exchange(handle_, kNoFileHandle));
  return CloseHandle(handle) ? FileRefusal::kNone : RefusalOf(GetLastError());
}

OpenedFile OpenRegularFile(const std::string& path, FileAccess access) {
  DWORD rights = access == FileAccess::kReadOnly ? GENERIC_READ : GENERIC_WRITE;
  HANDLE handle = OpenPath(path, rights, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) return OpenRefusal(path, GetLastError());
  return AcceptRegular(path, handle);
}

OpenedFile CreateRegularFile(const std::string& path) {
  HANDLE handle = OpenPath(path, GENERIC_WRITE, CREATE_NEW);
  if (handle == INVALID_HANDLE_VALUE) return OpenRefusal(path, GetLastError());
  return {PlatformFile(FileHandleOf(handle)), FileRefusal::kNone};
}

FileRefusal RemoveFile(const std::string& path, std::string* cause) {
  if (DeleteFileW(WideFromUtf8(path).c_str())) return FileRefusal::kNone;
  const DWORD error = GetLastError();
  if (cause != nullptr) *cause = "deleting " + FileRefusalCause(path, static_cast<int>(error));
  return RefusalOf(error);
}

bool IsRegularFile(const std::string& path) {
  DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

std::optional<std::vector<std::string>> RegularFilesIn(const std::string& directory) {
  WIN32_FIND_DATAW found{};
  HANDLE listing = FindFirstFileExW(WideFromUtf8(PathIn(directory, "*")).c_str(), FindExInfoBasic, &found,
                                    FindExSearchNameMatch, nullptr, 0);
  if (listing == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<std::string>{};
    return std::nullopt;
  }
  std::vector<std::string> names;
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) ==
        0) {
      names.push_back(Utf8FromWide(found.cFileName));
    }
  } while (FindNextFileW(listing, &found));
  FindClose(listing);
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> CurrentDirectory() {
  DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return std::nullopt;
  std::wstring buffer(length, L'\0');
  length = GetCurrentDirectoryW(length, buffer.data());
  if (length == 0 || length >= buffer.size()) return std::nullopt;
  buffer.resize(length);
  return Utf8FromWide(buffer);
}

std::string FileRefusalCause(const std::string& path, int error) {
  // A name refused for what it is (a link not followed, a directory, a device), or not found as a
  // regular file because something else stands under it.
  if (error == 0 || error == ERROR_ACCESS_DENIED || error == ERROR_FILE_EXISTS || error == ERROR_FILE_NOT_FOUND ||
      error == ERROR_ALREADY_EXISTS) {
    std::string kind = KindOf(path);
    if (!kind.empty()) return LastPartOfPath(path) + " is " + kind + "; it is left alone";
  }
  std::string cause = LastPartOfPath(path) + " in " + DirectoryOfPath(path);
  if (error != 0) cause += ": " + SystemMessage(static_cast<DWORD>(error));
  return cause;
}

std::string MissingFileCause(const std::string& path) { return FileRefusalCause(path, ERROR_FILE_NOT_FOUND); }

std::string WriteRefusalCause(const std::string& path, int error) {
  if (error == 0 || error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) {
    return "disk full writing " + LastPartOfPath(path);
  }
  return "writing " + FileRefusalCause(path, error);
}
