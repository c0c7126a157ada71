// Files as the channel table uses them: regular files opened without following a link and without
// blocking, block reads and writes, the cut, close, delete, directory listing and the current directory.
// Declared here, defined by each system's folder (one of them is compiled in): a file is a plain object
// with no virtual call, since the pick file's every block goes through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

// What the system reported when it refused a file operation, in the terms the file tables use.
enum class FileRefusal : uint8_t {
  kNone,
  kMissing,         // the file itself does not exist
  kPathMissing,     // a directory on the path does not exist, or a part of it is no directory
  kInUse,           // in use elsewhere: a busy file or text, a lease
  kWriteProtected,  // a read-only file system
  kAccessRefused,   // permission, a directory, a symbolic link, or anything but a regular file
  kNoRoom,          // no space, quota exhausted, or the file-size limit reached
  kNoFreeHandle,    // no free descriptor in the process or the system
  kDeviceFailure,   // an input/output error of the medium
  kExists,          // the name exists already (creation only)
  kOther,
};

enum class FileAccess : uint8_t { kReadOnly, kWriteOnly };

// The outcome of a read or a write: bytes moved, or the refusal (then nothing was moved) and the system's
// own code for it, which only the causes below read.
struct TransferResult {
  size_t count = 0;
  FileRefusal refusal = FileRefusal::kNone;
  int error = 0;
};

// The system's handle of an open file (a descriptor, a HANDLE), or kNoFileHandle.
using FileHandle = intptr_t;
constexpr FileHandle kNoFileHandle = -1;

// One open file; closed at the latest when the object goes.
class PlatformFile {
 public:
  PlatformFile() = default;
  explicit PlatformFile(FileHandle handle) : handle_(handle) {}
  PlatformFile(PlatformFile&& other) noexcept : handle_(std::exchange(other.handle_, kNoFileHandle)) {}
  PlatformFile& operator=(PlatformFile&& other) noexcept {
    if (this != &other) {
      if (IsOpen()) Release(handle_);
      handle_ = std::exchange(other.handle_, kNoFileHandle);
    }
    return *this;
  }
  PlatformFile(const PlatformFile&) = delete;
  PlatformFile& operator=(const PlatformFile&) = delete;
  ~PlatformFile() {
    if (IsOpen()) Release(handle_);
  }

  bool IsOpen() const { return handle_ != kNoFileHandle; }
  // Reads up to bytes.size() bytes in one read; a count of 0 is the end of the file.
  TransferResult Read(std::span<uint8_t> bytes);
  // Writes the bytes in one write; a count below bytes.size() is a short write.
  TransferResult Write(std::span<const uint8_t> bytes);
  // Cuts the file at the current position; a file that already ends there is not touched.
  FileRefusal CutHere();
  // Closes the file; it is closed whatever the result.
  FileRefusal Close();

 private:
  // Gives a handle up without a report: one given up unclosed carries no pending data (the explicit Close
  // reports failures).
  static void Release(FileHandle handle);

  FileHandle handle_ = kNoFileHandle;
};

// An opened file, or the refusal, its cause in plain words (for standard error) and no file.
struct OpenedFile {
  PlatformFile file;
  FileRefusal refusal = FileRefusal::kNone;
  std::string cause = {};
};

// Opens an existing regular file; links, FIFOs, devices and directories are kAccessRefused.
OpenedFile OpenRegularFile(const std::string& path, FileAccess access);
// Creates a new regular file open for writing; an existing name, a link included, is kExists.
OpenedFile CreateRegularFile(const std::string& path);
// Removes one directory entry; when it is refused and cause is given, says why in plain words.
FileRefusal RemoveFile(const std::string& path, std::string* cause = nullptr);
// True when path names a regular file itself (a link is not followed).
bool IsRegularFile(const std::string& path);
// The names of the regular files in a directory (links not followed), sorted; none when unreadable.
std::optional<std::vector<std::string>> RegularFilesIn(const std::string& directory);
// The full path of the current directory; none when it cannot be read.
std::optional<std::string> CurrentDirectory();

// The cause in plain words of a refused operation on the file at path, for standard error: what stands
// under the name when it is no regular file ("lotto.tmp is a symbolic link; it is left alone"), else the
// name, its directory and what the system said ("lotto.tmp in /home/ann: Permission denied").
std::string FileRefusalCause(const std::string& path, int error);
// The cause in plain words of a write to the file at path that failed with error (0: a short write).
std::string WriteRefusalCause(const std::string& path, int error);
// The cause in plain words of a name that matches no file: what stands under it, else its directory.
std::string MissingFileCause(const std::string& path);
