// Files on Windows: CreateFileW without following a name surrogate (a link, a junction, a mount point) and
// never on a device or directory, block transfers with ReadFile and WriteFile, the refusals read through
// the one table of Windows error codes (file_rules.cpp).
#include "platform/files.h"

#include <algorithm>
#include <utility>

#include "platform/path_rules.h"
#include "platform/windows/file_rules.h"

namespace {

HANDLE HandleOf(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }
FileHandle FileHandleOf(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }

// What stands under a name: its attributes and, for a reparse point, its tag.
struct Entry {
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  DWORD reparse_tag = 0;
};

// The tag a reparse point is taken to have when its own cannot be read: a link's, so that it is refused.
constexpr DWORD kUnknownReparseTag = IO_REPARSE_TAG_SYMLINK;

// The entry under path (a reparse point is not followed); INVALID_FILE_ATTRIBUTES when there is none.
Entry EntryOf(const std::string& path) {
  const std::wstring name = SystemPathOf(path);
  Entry entry{GetFileAttributesW(name.c_str())};
  if (entry.attributes == INVALID_FILE_ATTRIBUTES || (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return entry;
  }
  entry.reparse_tag = kUnknownReparseTag;
  WIN32_FIND_DATAW found{};
  HANDLE listing = FindFirstFileExW(name.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (listing != INVALID_HANDLE_VALUE) {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) entry.reparse_tag = found.dwReserved0;
    FindClose(listing);
  }
  return entry;
}

// What stands under path when it is refused as what it is, in plain words; empty for a file or nothing.
std::string KindOf(const std::string& path) {
  Entry entry = EntryOf(path);
  if (entry.attributes == INVALID_FILE_ATTRIBUTES || !RefusedEntry(entry.attributes, entry.reparse_tag)) return {};
  if ((entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(entry.reparse_tag)) {
    return "a link";
  }
  if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "a directory";
  return "a device";
}

// The refusal of a failed open or create of path, with its cause.
OpenedFile OpenRefusal(const std::string& path, DWORD error) {
  // A directory in the file's place refuses with "access denied"; it is named as what it is.
  return {PlatformFile(), RefusalOf(error), FileRefusalCause(path, static_cast<int>(error))};
}

// Opens or creates path without following a reparse point; the file is shared as a Linux file is (others
// may read, write and delete it meanwhile).
HANDLE OpenPath(const std::string& path, DWORD access, DWORD disposition) {
  return CreateFileW(SystemPathOf(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// The tag of the reparse point an opened handle stands on (a name surrogate's when it cannot be read).
DWORD ReparseTagOf(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return kUnknownReparseTag;
  return tag.ReparseTag;
}

// Accepts an opened handle only when it is a file on a disk and no name surrogate.
OpenedFile AcceptRegular(const std::string& path, HANDLE handle) {
  PlatformFile file(FileHandleOf(handle));
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information)) {
    return {PlatformFile(), FileRefusal::kAccessRefused, FileRefusalCause(path, 0)};
  }
  const DWORD attributes = information.dwFileAttributes;
  const DWORD tag = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? ReparseTagOf(handle) : 0;
  if (RefusedEntry(attributes, tag)) return {PlatformFile(), FileRefusal::kAccessRefused, FileRefusalCause(path, 0)};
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
  if (DeleteFileW(SystemPathOf(path).c_str())) return FileRefusal::kNone;
  const DWORD error = GetLastError();
  if (cause != nullptr) *cause = "deleting " + FileRefusalCause(path, static_cast<int>(error));
  return RefusalOf(error);
}

bool IsRegularFile(const std::string& path) {
  Entry entry = EntryOf(path);
  return entry.attributes != INVALID_FILE_ATTRIBUTES && !RefusedEntry(entry.attributes, entry.reparse_tag);
}

std::optional<std::vector<std::string>> RegularFilesIn(const std::string& directory) {
  WIN32_FIND_DATAW found{};
  HANDLE listing = FindFirstFileExW(SystemPathOf(PathIn(directory, "*")).c_str(), FindExInfoBasic, &found,
                                    FindExSearchNameMatch, nullptr, 0);
  if (listing == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<std::string>{};
    return std::nullopt;
  }
  std::vector<std::string> names;
  do {
    // The tag of a reparse point found in a listing is in dwReserved0.
    if (!RefusedEntry(found.dwFileAttributes, found.dwReserved0)) {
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
