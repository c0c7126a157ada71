// Files in the page: the program's files live in the page's memory store, in one directory "/" (the
// current directory); there are no links, devices or other directories. A file's handle is its handle
// in the store.
#include "platform/files.h"

#include <string>
#include <utility>

#include "platform/path_rules.h"
#include "platform/web/memory_store.h"

namespace {

// The store's outcomes as the system's own codes, which only the causes below read.
constexpr int kNoRoomCode = 1;
// Must differ from 0 as well as from kNoRoomCode, because WriteRefusalCause reads both of those as
// a full store.
constexpr int kNotOpenCode = 2;

constexpr char kDirectory[] = "/";

int HandleOf(FileHandle handle) { return static_cast<int>(handle); }

// True when the path's directory is the page's one directory.
bool InDirectory(const std::string& path) { return DirectoryOfPath(path) == kDirectory; }

// The handle is read only when the outcome is kDone; a refusal returns a default PlatformFile and
// a cause built from the path.
OpenedFile Opened(MemoryStore::Outcome outcome, int handle, const std::string& path) {
  switch (outcome) {
    case MemoryStore::Outcome::kDone:
      return {PlatformFile(handle), FileRefusal::kNone};
    case MemoryStore::Outcome::kExists:
      // Code 0 matches no special case in FileRefusalCause, so the cause is just the file's name
      // and place.
      return {PlatformFile(), FileRefusal::kExists, FileRefusalCause(path, 0)};
    default:
      return {PlatformFile(), FileRefusal::kMissing, MissingFileCause(path)};
  }
}

}  // namespace

void PlatformFile::Release(FileHandle handle) { PageStore().Close(HandleOf(handle)); }

// The refusal is kNone whatever happens; a count of 0 tells the caller the file has ended.
TransferResult PlatformFile::Read(std::span<uint8_t> bytes) {
  return {PageStore().Read(HandleOf(handle_), bytes), FileRefusal::kNone};
}

// The store takes all the bytes or none, so the count is either bytes.size() or 0, never a part.
// The code returned with a refusal is what WriteRefusalCause later turns into words.
TransferResult PlatformFile::Write(std::span<const uint8_t> bytes) {
  switch (PageStore().Write(HandleOf(handle_), bytes)) {
    case MemoryStore::Outcome::kDone:
      return {bytes.size(), FileRefusal::kNone};
    case MemoryStore::Outcome::kFull:
      return {0, FileRefusal::kNoRoom, kNoRoomCode};
    default:
      return {0, FileRefusal::kAccessRefused, kNotOpenCode};
  }
}

FileRefusal PlatformFile::CutHere() {
  return PageStore().CutHere(HandleOf(handle_)) == MemoryStore::Outcome::kDone ? FileRefusal::kNone
                                                                               : FileRefusal::kAccessRefused;
}

FileRefusal PlatformFile::Close() {
  if (!IsOpen()) return FileRefusal::kNone;
  // The exchange clears handle_ as it hands the old value to the store, so a second Close stops at
  // the IsOpen check and cannot close a slot twice.
  PageStore().Close(HandleOf(std::exchange(handle_, kNoFileHandle)));
  return FileRefusal::kNone;
}

OpenedFile OpenRegularFile(const std::string& path, FileAccess access) {
  // Checked before the store is asked, so that a path in another directory is refused as
  // kPathMissing, not as kMissing.
  if (!InDirectory(path)) return {PlatformFile(), FileRefusal::kPathMissing, MissingFileCause(path)};
  int handle = -1;
  MemoryStore::Outcome outcome = PageStore().Open(path, access == FileAccess::kWriteOnly, handle);
  return Opened(outcome, handle, path);
}

OpenedFile CreateRegularFile(const std::string& path) {
  if (!InDirectory(path)) return {PlatformFile(), FileRefusal::kPathMissing, MissingFileCause(path)};
  int handle = -1;
  MemoryStore::Outcome outcome = PageStore().Create(path, handle);
  return Opened(outcome, handle, path);
}

FileRefusal RemoveFile(const std::string& path, std::string* cause) {
  if (PageStore().Remove(path) == MemoryStore::Outcome::kDone) return FileRefusal::kNone;
  // The caller may pass null when it needs no cause.
  if (cause != nullptr) *cause = "deleting " + MissingFileCause(path);
  return FileRefusal::kMissing;
}

bool IsRegularFile(const std::string& path) { return PageStore().Exists(path); }

std::optional<std::vector<std::string>> RegularFilesIn(const std::string& directory) {
  // Another directory gives nullopt, which differs from an empty list: that means the directory
  // exists but holds no files. The match is on exact text.
  if (directory != kDirectory) return std::nullopt;
  return PageStore().NamesIn(directory);
}

std::optional<std::string> CurrentDirectory() { return std::string(kDirectory); }

std::string FileRefusalCause(const std::string& path, int error) {
  std::string cause = LastPartOfPath(path) + " in the page's memory";
  if (error == kNotOpenCode) cause += ": not open for writing";
  return cause;
}

std::string MissingFileCause(const std::string& path) {
  if (!InDirectory(path)) return DirectoryOfPath(path) + ": the page keeps its files in one directory, /";
  return LastPartOfPath(path) + " in the page's memory: no such file";
}

std::string WriteRefusalCause(const std::string& path, int error) {
  if (error == 0 || error == kNoRoomCode) {
    // The shift turns bytes into whole megabytes: the default room of 64 << 20 bytes prints as 64
    // MB.
    return "the page's memory for files is full (" + std::to_string(PageStore().room() >> 20) + " MB) writing " +
           LastPartOfPath(path);
  }
  return "writing " + FileRefusalCause(path, error);
}
