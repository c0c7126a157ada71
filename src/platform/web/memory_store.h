// The page's files: lotto.tmp and any other file the program makes lives in memory, in one flat
// directory, bounded as a disk is: a write that would take the store past its size is refused as a full
// disk. Plain C++, no system calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

class MemoryStore {
 public:
  // The room of the store: the sum of its files' sizes never passes it.
  static constexpr size_t kDefaultRoom = size_t{64} << 20;

  explicit MemoryStore(size_t room = kDefaultRoom) : room_(room) {}

  enum class Outcome : uint8_t { kDone, kMissing, kExists, kFull, kNotOpen };

  // Opens a file by name, or makes an empty one; gives a handle (0 and up) or the outcome.
  Outcome Open(const std::string& path, bool for_writing, int& handle);
  Outcome Create(const std::string& path, int& handle);
  // Reads from the handle's position; a count of 0 is the end of the file.
  size_t Read(int handle, std::span<uint8_t> bytes);
  // Writes all the bytes at the handle's position, or none when the store has no room for them.
  Outcome Write(int handle, std::span<const uint8_t> bytes);
  // Cuts the file at the handle's position.
  Outcome CutHere(int handle);
  Outcome Close(int handle);
  // Removes the name; an open file stays readable through its handles until they close.
  Outcome Remove(const std::string& path);
  bool Exists(const std::string& path) const { return files_.count(path) != 0; }
  // The names of the files whose path is directory + "/" + name, sorted.
  std::vector<std::string> NamesIn(const std::string& directory) const;
  // Bytes held by every file, removed ones still open included.
  size_t used() const { return used_; }
  size_t room() const { return room_; }

 private:
  struct File {
    std::vector<uint8_t> bytes;
  };
  struct OpenFile {
    std::shared_ptr<File> file;
    size_t position = 0;
    bool writing = false;
  };
  OpenFile* Find(int handle);
  int Keep(std::shared_ptr<File> file, bool writing);
  void Release(const std::shared_ptr<File>& file);

  size_t room_;
  size_t used_ = 0;
  std::map<std::string, std::shared_ptr<File>> files_;
  std::vector<OpenFile> open_;  // by handle; a closed handle's slot has no file
};

// The store of the page's program.
MemoryStore& PageStore();
