// The Windows rules of files: the one table of Windows error codes, the entries refused under a file's
// name, and long paths.
#include "platform/windows/file_rules.h"

#include <algorithm>

namespace {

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

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";

}  // namespace

FileRefusal RefusalOf(DWORD error) {
  for (const ErrorMeaning& meaning : kErrorMeanings) {
    if (meaning.error == error) return meaning.refusal;
  }
  return FileRefusal::kOther;
}

bool RefusedEntry(DWORD attributes, DWORD reparse_tag) {
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) return true;
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(reparse_tag);
}

std::wstring SystemPathOf(const std::string& full_path) {
  std::wstring path = WideFromUtf8(full_path);
  if (path.size() < MAX_PATH || path.starts_with(kLongPrefix) || path.starts_with(kDevicePrefix)) return path;
  std::replace(path.begin(), path.end(), L'/', L'\\');  // a prefixed path takes no "/" for "\"
  if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return std::wstring(kLongPrefix) + path;
  if (path.starts_with(L"\\\\")) return std::wstring(kLongPrefix) + L"UNC" + path.substr(1);
  return path;
}
