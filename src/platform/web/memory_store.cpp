// The page's files in memory: one map of names to contents, and the open handles.
#include "platform/web/memory_store.h"

#include <algorithm>
#include <cstring>

// Gives null for a number out of range and for a closed slot. The pointer leads into open_, so it
// must not be kept across a call of Keep, which may move the slots.
MemoryStore::OpenFile* MemoryStore::Find(int handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= open_.size() || !open_[handle].file) return nullptr;
  return &open_[handle];
}

int MemoryStore::Keep(std::shared_ptr<File> file, bool writing) {
  // The lowest closed slot is used again: with 0, 1 and 2 open, closing 1 makes the next handle 1.
  // A handle kept after its Close may therefore mean another file.
  auto free_slot = std::find_if(open_.begin(), open_.end(), [](const OpenFile& slot) { return !slot.file; });
  if (free_slot == open_.end()) free_slot = open_.insert(open_.end(), OpenFile{});
  *free_slot = OpenFile{std::move(file), 0, writing};
  return static_cast<int>(free_slot - open_.begin());
}

MemoryStore::Outcome MemoryStore::Open(const std::string& path, bool for_writing, int& handle) {
  auto found = files_.find(path);
  if (found == files_.end()) return Outcome::kMissing;
  // The handle shares the contents with the name and with other handles on the file, but has its
  // own position, starting at 0.
  handle = Keep(found->second, for_writing);
  return Outcome::kDone;
}

MemoryStore::Outcome MemoryStore::Create(const std::string& path, int& handle) {
  if (files_.count(path) != 0) return Outcome::kExists;
  auto file = std::make_shared<File>();
  files_[path] = file;
  handle = Keep(std::move(file), true);
  return Outcome::kDone;
}

size_t MemoryStore::Read(int handle, std::span<uint8_t> bytes) {
  OpenFile* open = Find(handle);
  // The position can lie past the end once another handle has cut the file; stopping here also
  // keeps the subtraction below from wrapping.
  if (open == nullptr || open->position >= open->file->bytes.size()) return 0;
  size_t count = std::min(bytes.size(), open->file->bytes.size() - open->position);
  std::memcpy(bytes.data(), open->file->bytes.data() + open->position, count);
  open->position += count;
  return count;
}

MemoryStore::Outcome MemoryStore::Write(int handle, std::span<const uint8_t> bytes) {
  OpenFile* open = Find(handle);
  if (open == nullptr || !open->writing) return Outcome::kNotOpen;
  std::vector<uint8_t>& contents = open->file->bytes;
  const size_t end = open->position + bytes.size();
  // Only bytes past the present end need room: writing 30 bytes at position 90 of a 100-byte file
  // ends at 120 and grows it by 20.
  const size_t growth = end > contents.size() ? end - contents.size() : 0;
  // Since used_ never passes room_, the subtraction cannot wrap. Nothing has been changed yet, so
  // a refused write leaves file and position as they were.
  if (growth > room_ - used_) return Outcome::kFull;
  if (growth > 0) {
    // Room is taken in large steps, as a file system's blocks, so that the set loop's many small writes
    // copy the file only a few times.
    if (end > contents.capacity()) contents.reserve(std::min(std::max(end, contents.capacity() * 2), room_));
    // If the position lay past the end, this also fills the gap with zeros, and growth has counted
    // them.
    contents.resize(end);
    used_ += growth;
  }
  std::memcpy(contents.data() + open->position, bytes.data(), bytes.size());
  open->position = end;
  return Outcome::kDone;
}

MemoryStore::Outcome MemoryStore::CutHere(int handle) {
  OpenFile* open = Find(handle);
  if (open == nullptr || !open->writing) return Outcome::kNotOpen;
  std::vector<uint8_t>& contents = open->file->bytes;
  // A position at or past the end cuts nothing and does not lengthen the file.
  if (open->position < contents.size()) {
    used_ -= contents.size() - open->position;
    contents.resize(open->position);
  }
  return Outcome::kDone;
}

// Callers first take their reference out of the map or the slot, so a count of 1 means that
// neither a name nor a handle is left.
void MemoryStore::Release(const std::shared_ptr<File>& file) {
  // The last holder of a removed file gives its room back.
  if (file.use_count() == 1) {
    used_ -= file->bytes.size();
    file->bytes = {};
  }
}

MemoryStore::Outcome MemoryStore::Close(int handle) {
  OpenFile* open = Find(handle);
  if (open == nullptr) return Outcome::kNotOpen;
  // Moved, not copied, so the slot no longer counts as a holder. A file still named has a count of
  // at least 2 here and keeps its bytes; a removed one on its last handle has 1 and is freed.
  std::shared_ptr<File> file = std::move(open->file);
  open->file.reset();
  Release(file);
  return Outcome::kDone;
}

MemoryStore::Outcome MemoryStore::Remove(const std::string& path) {
  auto found = files_.find(path);
  if (found == files_.end()) return Outcome::kMissing;
  std::shared_ptr<File> file = std::move(found->second);
  files_.erase(found);
  Release(file);
  return Outcome::kDone;
}

std::vector<std::string> MemoryStore::NamesIn(const std::string& directory) const {
  const std::string prefix = directory == "/" ? "/" : directory + "/";
  std::vector<std::string> names;
  for (const auto& [path, file] : files_) {
    // The prefix must be followed by a name without a further slash: for "/", "/a" is listed and
    // "/a/b" is not.
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
        path.find('/', prefix.size()) == std::string::npos) {
      names.push_back(path.substr(prefix.size()));
    }
  }
  return names;  // the map keeps its names sorted
}

MemoryStore& PageStore() {
  static MemoryStore store;
  return store;
}
