// Files on Linux: the safe open (no link followed, never blocking, regular files only), block transfers
// retried on EINTR, and the reading of every errno into a FileRefusal.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "platform/path_rules.h"

namespace {

// The descriptor a file handle holds on Linux.
int DescriptorOf(FileHandle handle) { return static_cast<int>(handle); }

// What an errno tells, in the terms of the file tables.
FileRefusal RefusalOf(int error) {
  switch (error) {
    case ENOENT: return FileRefusal::kMissing;
    case ENOTDIR: return FileRefusal::kPathMissing;
    case ETXTBSY: case EBUSY: case EAGAIN: return FileRefusal::kInUse;
    case EROFS: return FileRefusal::kWriteProtected;
    case EACCES: case EPERM: case EISDIR: case ELOOP: case ENXIO: return FileRefusal::kAccessRefused;
    case ENOSPC: case EDQUOT: case EFBIG: return FileRefusal::kNoRoom;
    case EMFILE: case ENFILE: return FileRefusal::kNoFreeHandle;
    case EIO: return FileRefusal::kDeviceFailure;
    case EEXIST: return FileRefusal::kExists;
    default: return FileRefusal::kOther;
  }
}

// What stands under path when it is no regular file, in plain words; empty for a regular file or nothing.
std::string KindOf(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return {};
  if (S_ISLNK(status.st_mode)) return "a symbolic link";
  if (S_ISDIR(status.st_mode)) return "a directory";
  if (S_ISFIFO(status.st_mode)) return "a named pipe";
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "a device";
  if (S_ISSOCK(status.st_mode)) return "a socket";
  return {};
}

// A missing name is the file itself when its directory exists, else a directory on the path.
FileRefusal MissingNameRefusal(const std::string& path) {
  struct stat status {};
  if (stat(DirectoryOfPath(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    return FileRefusal::kMissing;
  }
  return FileRefusal::kPathMissing;
}

// The refusal of a failed open or create of path, from errno, with its cause.
OpenedFile OpenRefusal(const std::string& path) {
  int error = errno;
  FileRefusal refusal = error == ENOENT ? MissingNameRefusal(path) : RefusalOf(error);
  return {PlatformFile(), refusal, FileRefusalCause(path, error)};
}

// Accepts a freshly opened descriptor only when it is a regular file, and makes it blocking again.
OpenedFile AcceptRegular(const std::string& path, PlatformFile file, int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return OpenRefusal(path);
  if (!S_ISREG(status.st_mode)) return {PlatformFile(), FileRefusal::kAccessRefused, FileRefusalCause(path, 0)};
  int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) return OpenRefusal(path);
  return {std::move(file), FileRefusal::kNone};
}

// Opens with the given flags, retried on EINTR; -1 with errno set on failure.
int OpenRetried(const std::string& path, int flags, mode_t mode = 0) {
  int descriptor;
  do {
    descriptor = open(path.c_str(), flags, mode);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

}  // namespace

void PlatformFile::Release(FileHandle handle) { close(DescriptorOf(handle)); }

TransferResult PlatformFile::Read(std::span<uint8_t> bytes) {
  ssize_t count;
  do {
    count = read(DescriptorOf(handle_), bytes.data(), bytes.size());
  } while (count < 0 && errno == EINTR);
  if (count < 0) return {0, RefusalOf(errno), errno};
  return {static_cast<size_t>(count), FileRefusal::kNone};
}

TransferResult PlatformFile::Write(std::span<const uint8_t> bytes) {
  ssize_t count;
  do {
    count = write(DescriptorOf(handle_), bytes.data(), bytes.size());
  } while (count < 0 && errno == EINTR);
  if (count < 0) return {0, RefusalOf(errno), errno};
  return {static_cast<size_t>(count), FileRefusal::kNone};
}

FileRefusal PlatformFile::CutHere() {
  const int descriptor = DescriptorOf(handle_);
  off_t position = lseek(descriptor, 0, SEEK_CUR);
  if (position < 0) return RefusalOf(errno);
  // A file that already ends at the position is left alone: the cut would change nothing, and on some
  // file systems it starts writing back the whole file at its close.
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return RefusalOf(errno);
  if (status.st_size == position) return FileRefusal::kNone;
  int result;
  do {
    result = ftruncate(descriptor, position);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? FileRefusal::kNone : RefusalOf(errno);
}

FileRefusal PlatformFile::Close() {
  if (!IsOpen()) return FileRefusal::kNone;
  int descriptor = DescriptorOf(std::exchange(handle_, kNoFileHandle));
  // On Linux the descriptor is released even when close reports EINTR; it must not be closed again.
  if (close(descriptor) != 0 && errno != EINTR) return RefusalOf(errno);
  return FileRefusal::kNone;
}

OpenedFile OpenRegularFile(const std::string& path, FileAccess access) {
  int flags = (access == FileAccess::kReadOnly ? O_RDONLY : O_WRONLY) | O_NOFOLLOW | O_NONBLOCK |
              O_NOCTTY | O_CLOEXEC;
  int descriptor = OpenRetried(path, flags);
  if (descriptor < 0) return OpenRefusal(path);
  PlatformFile file(descriptor);
  return AcceptRegular(path, std::move(file), descriptor);
}

OpenedFile CreateRegularFile(const std::string& path) {
  int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  int descriptor = OpenRetried(path, flags, 0666);  // normal attributes: what the umask allows
  if (descriptor < 0) return OpenRefusal(path);
  return {PlatformFile(descriptor), FileRefusal::kNone};
}

FileRefusal RemoveFile(const std::string& path, std::string* cause) {
  if (unlink(path.c_str()) == 0) return FileRefusal::kNone;
  const int error = errno;
  if (cause != nullptr) *cause = "deleting " + FileRefusalCause(path, error);
  return RefusalOf(error);
}

bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::optional<std::vector<std::string>> RegularFilesIn(const std::string& directory) {
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return std::nullopt;
  std::vector<std::string> names;
  int directory_descriptor = dirfd(listing);
  while (const dirent* entry = readdir(listing)) {
    struct stat status {};
    if (fstatat(directory_descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode)) {
      names.emplace_back(entry->d_name);
    }
  }
  closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> CurrentDirectory() {
  std::string buffer(PATH_MAX, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  if (buffer.empty() || buffer[0] != '/') return std::nullopt;  // "(unreachable)" and the like
  return buffer;
}

std::string FileRefusalCause(const std::string& path, int error) {
  // A name refused for what it is (a link not followed, a directory, a pipe without reader, a device),
  // or not found as a regular file because something else stands under it.
  if (error == 0 || error == ELOOP || error == EISDIR || error == ENXIO || error == EEXIST || error == ENOENT) {
    std::string kind = KindOf(path);
    if (!kind.empty()) return LastPartOfPath(path) + " is " + kind + "; it is left alone";
  }
  std::string cause = LastPartOfPath(path) + " in " + DirectoryOfPath(path);
  if (error != 0) cause += std::string(": ") + std::strerror(error);
  return cause;
}

std::string MissingFileCause(const std::string& path) { return FileRefusalCause(path, ENOENT); }

std::string WriteRefusalCause(const std::string& path, int error) {
  if (error == 0 || error == ENOSPC) return "disk full writing " + LastPartOfPath(path);
  return "writing " + FileRefusalCause(path, error);
}
