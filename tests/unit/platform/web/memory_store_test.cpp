// The page's memory store: files made, written, read back, cut and removed, and the room that bounds them.
#include "platform/web/memory_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The span borrows the string's characters and owns nothing. A temporary string made from a
// literal lives to the end of the full expression, so the result may go straight into a Write call
// but must not be kept in a variable.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Opens its own handle for reading and closes it again, so callers can use it between their own
// opens. A file that can't be opened gives "<missing>", which keeps it apart from an empty file.
std::string ReadAll(MemoryStore& store, const std::string& path) {
  int handle = -1;
  if (store.Open(path, false, handle) != MemoryStore::Outcome::kDone) return "<missing>";
  std::string text;
  // Kept smaller than the test texts so that one file takes several reads: the eight bytes of
  // "abcdefgh" need at least three, each going on where the last stopped. A count of 0 ends the
  // loop.
  uint8_t block[3];
  while (size_t count = store.Read(handle, block)) text.append(reinterpret_cast<char*>(block), count);
  store.Close(handle);
  return text;
}

TEST(MemoryStore, WrittenBytesReadBackAndTheCutShortensTheFile) {
  MemoryStore store(100);
  int handle = -1;
  ASSERT_EQ(store.Create("/lotto.tmp", handle), MemoryStore::Outcome::kDone);
  // The refused Create gets the same handle variable, and the Write after it depends on that
  // handle still being the first one.
  EXPECT_EQ(store.Create("/lotto.tmp", handle), MemoryStore::Outcome::kExists);
  ASSERT_EQ(store.Write(handle, Bytes("abcdefgh")), MemoryStore::Outcome::kDone);
  store.Close(handle);
  EXPECT_EQ(ReadAll(store, "/lotto.tmp"), "abcdefgh");

  ASSERT_EQ(store.Open("/lotto.tmp", true, handle), MemoryStore::Outcome::kDone);
  ASSERT_EQ(store.Write(handle, Bytes("XY")), MemoryStore::Outcome::kDone);  // from the start, over the old bytes
  // Opening for writing keeps the eight old bytes. The position after "XY" is 2, so the cut there
  // drops "cdefgh" and used() falls to 2.
  ASSERT_EQ(store.CutHere(handle), MemoryStore::Outcome::kDone);
  store.Close(handle);
  EXPECT_EQ(ReadAll(store, "/lotto.tmp"), "XY");
  EXPECT_EQ(store.used(), 2u);
  EXPECT_EQ(store.NamesIn("/"), std::vector<std::string>{"lotto.tmp"});
}

TEST(MemoryStore, WriteThatWouldPassTheRoomIsRefusedWhole) {
  MemoryStore store(10);
  int handle = -1;
  ASSERT_EQ(store.Create("/a", handle), MemoryStore::Outcome::kDone);
  EXPECT_EQ(store.Write(handle, Bytes("123456")), MemoryStore::Outcome::kDone);
  // 6 + 5 would make 11 of 10 bytes. Nothing of the refused text may stay behind, since the next
  // four bytes have to land right after the "6".
  EXPECT_EQ(store.Write(handle, Bytes("12345")), MemoryStore::Outcome::kFull);
  EXPECT_EQ(store.Write(handle, Bytes("1234")), MemoryStore::Outcome::kDone);  // exactly to the room
  EXPECT_EQ(store.Write(handle, Bytes("1")), MemoryStore::Outcome::kFull);
  store.Close(handle);
  EXPECT_EQ(ReadAll(store, "/a"), "1234561234");
}

TEST(MemoryStore, RemovedFileGivesItsRoomBackWhenTheLastHandleCloses) {
  MemoryStore store(10);
  int writer = -1, reader = -1;
  ASSERT_EQ(store.Create("/a", writer), MemoryStore::Outcome::kDone);
  ASSERT_EQ(store.Write(writer, Bytes("12345678")), MemoryStore::Outcome::kDone);
  store.Close(writer);
  ASSERT_EQ(store.Open("/a", false, reader), MemoryStore::Outcome::kDone);
  // The name goes at once, while the eight bytes stay counted until the reader closes.
  ASSERT_EQ(store.Remove("/a"), MemoryStore::Outcome::kDone);
  EXPECT_FALSE(store.Exists("/a"));
  EXPECT_EQ(store.used(), 8u);  // still readable through the open handle
  store.Close(reader);
  EXPECT_EQ(store.used(), 0u);
  EXPECT_EQ(store.Remove("/a"), MemoryStore::Outcome::kMissing);
  EXPECT_EQ(store.Open("/a", false, reader), MemoryStore::Outcome::kMissing);
}

}  // namespace
