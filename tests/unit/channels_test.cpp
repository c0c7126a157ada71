// Tests of the channel table on real files in a temporary directory, with the printer ports on a fake
// platform: names, channel numbers, the safe open, the 512-byte blocks, the line reader, closing,
// deleting, disk full and the close of everything.
#include "devices/channels.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devices/printer.h"
#include "errors/run_time_error.h"
#include "platform/printer_devices.h"
#include "temp_directory.h"

namespace {

// The error number an operation raised, or 0 when it raised none.
int ErrorOf(const std::function<void()>& operation) {
  // An exception of another type is not caught here and fails the test through GoogleTest. A wrong
  // error group is noted as a failure, but the number is still returned, so the caller's
  // comparison runs as well.
  try {
    operation();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.key().group, kErrorGroup);
    return error.key().number;
  }
  // The tables use 0 as the expected value for an operation that must succeed.
  return 0;
}

// Port 1 of a fake machine: the bytes that reached it, and how often its descriptor was opened and closed.
class FakePrinterPlatform : public PrinterPlatform {
 public:
  // A null pointer stands for a port the machine does not have. It is returned before the count
  // goes up, so opens counts successful opens only.
  std::unique_ptr<PrinterDevice> OpenPort(int port) override {
    if (port != 1 || !present) return nullptr;
    ++opens;
    return std::make_unique<Device>(*this);
  }
  bool present = true;
  std::string bytes;
  int opens = 0;
  int closes = 0;

 private:
  // The device refers back to the platform that made it, so the platform must outlive it. Its
  // destructor counts the close, which lets a test see when the owner lets go of the port.
  class Device : public PrinterDevice {
   public:
    explicit Device(FakePrinterPlatform& platform) : platform_(platform) {}
    ~Device() override { ++platform_.closes; }
    // Bytes are collected in the platform and not in the device, so they can still be compared
    // after the port is closed. The answer is kWritten for each byte and the wait is not used, so
    // the printer here is ready at all times.
    PrinterCondition WriteByte(uint8_t byte, const PrinterWait&) override {
      platform_.bytes += static_cast<char>(byte);
      return PrinterCondition::kWritten;
    }

   private:
    FakePrinterPlatform& platform_;
  };
};

// Tests open files by relative name and look at them through PathOf, so both must mean the
// temporary directory. A test that calls chdir changes what relative names mean for the rest of
// its body.
class ChannelsTest : public TempDirectoryTest {
 protected:
  // Puts each byte of text to the channel as a print statement would.
  void Put(int16_t channel, const std::string& text) {
    // The target is looked up once per call. An error raised by PutChar leaves the loop at that
    // byte, and the rest of the text is not put.
    PrintTarget& target = channels_.SelectForPrint(channel);
    for (unsigned char c : text) target.PutChar(c);
  }
  // Every line of a file, read on channel 9 while the end test says more data remains.
  std::vector<std::string> LinesOf(const std::string& name) {
    std::vector<std::string> lines;
    // Channel 9 must be free when this is called, so tests that use the helper keep their own
    // channels on other numbers.
    channels_.OpenChannel(name, 9, OpenMode::kInput);
    // The end test gives -1 at the end and 0 while data remains, so it must be asked before each
    // read.
    while (channels_.AtEndOfChannel(9) != -1) {
      Text line;
      channels_.ReadLineFromChannel(9, line);
      lines.push_back(line);
    }
    // The end test and the reader must agree: once the loop stops, one more read has to raise the
    // error instead of giving an empty line.
    EXPECT_EQ(ErrorOf([&] { Text line; channels_.ReadLineFromChannel(9, line); }), kInputPastEndOfFile);
    // Closing frees the number, so the helper can be called again for the next file or table row.
    channels_.CloseChannels({9});
    return lines;
  }

  // The order of these three matters. Each is built from the one before, and destruction runs
  // backwards, so the channels and ports are gone before the platform whose counters the device's
  // destructor changes.
  FakePrinterPlatform platform_;
  PrinterPorts printer_{platform_};
  Channels channels_{printer_};
};

TEST_F(ChannelsTest, BadFileNamesAreRefusedBeforeAnythingIsOpened) {
  struct Case {
    std::string name;
    int error;
  };
  // The name with a zero byte is built with its length, 3. Without it the string would stop at the
  // zero and become "a", which has none of the refused characters. The empty name is the one row
  // with a different error.
  std::vector<Case> cases = {
      {"", kBadFileNameOrNumber},        {"a\"b", kBadFileName},        {std::string("a\x1f"), kBadFileName},
      {"tab\there", kBadFileName},       {"lotto*.tmp", kBadFileName},  {"lotto?.tmp", kBadFileName},
      {"lpt4:bin", kBadFileName},        {"c:lotto.tmp", kBadFileName},  // no drive letters here
      {std::string("a\0b", 3), kBadFileName},
  };
  // Makes one name for each listed character, such as "a+b", so that a character missing from the
  // check fails under its own name.
  for (char c : std::string("+,:;<=>[]|")) cases.push_back({std::string("a") + c + "b", kBadFileName});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { channels_.OpenChannel(c.name, 1, OpenMode::kOutput); }), c.error);
    EXPECT_FALSE(channels_.IsOpen(1));
  }
  // Opening for output creates a missing file at once, so an empty directory shows that the names
  // were refused before the file system was touched.
  EXPECT_TRUE(std::filesystem::is_empty(directory_));
}

TEST_F(ChannelsTest, ChannelNumbersOutsideTheTableOrInUseAreRefused) {
  struct Case {
    int16_t channel;
    int error;
  };
  // Numbers outside 1 to 255 give the file number error, except -1, which gives an illegal
  // function call. The row for -2 pins down that this holds for -1 alone and not for negative
  // numbers in general.
  const Case cases[] = {
      {0, kBadFileNameOrNumber},      {256, kBadFileNameOrNumber},   {-2, kBadFileNameOrNumber},
      {-32768, kBadFileNameOrNumber}, {32767, kBadFileNameOrNumber}, {-1, kIllegalFunctionCall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    EXPECT_EQ(ErrorOf([&] { channels_.OpenChannel("lotto.tmp", c.channel, OpenMode::kOutput); }), c.error);
  }
  EXPECT_TRUE(std::filesystem::is_empty(directory_));

  // 255 is the highest number the table takes. While it is in use, a file and a printer port are
  // both refused on it, and the port must not even be opened, which the count of 0 checks.
  channels_.OpenChannel("lotto.tmp", 255, OpenMode::kOutput);
  EXPECT_EQ(ErrorOf([&] { channels_.OpenChannel("other.tmp", 255, OpenMode::kInput); }), kFileAlreadyOpen);
  EXPECT_EQ(ErrorOf([&] { channels_.OpenChannel("lpt1:bin", 255, OpenMode::kOutput); }), kFileAlreadyOpen);
  EXPECT_EQ(platform_.opens, 0);
  // The name is looked at before the number.
  EXPECT_EQ(ErrorOf([&] { channels_.OpenChannel("a*", 255, OpenMode::kOutput); }), kBadFileName);
  // Channel -1 alone would give kIllegalFunctionCall, so the error seen here can only come from
  // the empty name.
  EXPECT_EQ(ErrorOf([&] { channels_.OpenChannel("", -1, OpenMode::kOutput); }), kBadFileNameOrNumber);
}

TEST_F(ChannelsTest, FailingOperationReportsItsOwnCallSite) {
  // The 3 is the distance from this line to the OpenChannel call below. Adding or removing a line
  // between them, even a comment, makes the comparison with the reported place fail until the
  // number is changed too.
  int line = __LINE__ + 3;
  std::optional<RunTimeError> raised;
  try {
    channels_.OpenChannel("missing.tmp", 1, OpenMode::kInput);
  } catch (const RunTimeError& error) {
    raised = error;
  }
  // Stops the test when nothing was raised, since the lines below dereference the optional.
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->key().number, kFileNotFound);
  EXPECT_EQ(raised->place().offset, line);
}

// The errors show how far each name got. "LPT1:bin" for input fails on the mode, so capitals are
// accepted in a port name; "lpt1:xyz" fails on the part after the colon; "lpt2:bin" is well formed
// and fails because the fake machine has no port 2.
TEST_F(ChannelsTest, DeviceNamesGoToThePrinterOrAreUnavailable) {
  EXPECT_EQ(ErrorOf([&] { channels_.OpenChannel("kybd:", 3, OpenMode::kInput); }), kDeviceUnavailable);
  EXPECT_EQ(ErrorOf([&] { channels_.OpenChannel("scrn:", 3, OpenMode::kOutput); }), kDeviceUnavailable);
  EXPECT_EQ(ErrorOf([&] { channels_.OpenChannel("LPT1:bin", 3, OpenMode::kInput); }), kBadFileMode);
  EXPECT_EQ(ErrorOf([&] { channels_.OpenChannel("lpt1:xyz", 3, OpenMode::kOutput); }), kBadFileName);
  EXPECT_EQ(ErrorOf([&] { channels_.OpenChannel("lpt2:bin", 3, OpenMode::kOutput); }), kDeviceUnavailable);
  EXPECT_FALSE(channels_.IsOpen(3));
  channels_.OpenChannel("lpt1", 3, OpenMode::kOutput);  // no colon: a file of that name
  channels_.CloseChannels({3});
  EXPECT_TRUE(std::filesystem::is_regular_file(PathOf("lpt1")));
}

// The port is shared by printer channels and PrinterTarget and outlives a single channel. Opening
// channel 3 after channel 2 is closed must therefore reuse it, and opens stays at 1 to the end.
TEST_F(ChannelsTest, PrinterChannelForwardsToThePortAndKeepsItUntilEverythingCloses) {
  channels_.OpenChannel("lpt1:bin", 2, OpenMode::kOutput);
  PrintTarget& printer_channel = channels_.SelectForPrint(2);
  printer_channel.PutChar('A');
  printer_channel.PutChar('B');
  EXPECT_EQ(printer_channel.Column(), 2);
  EXPECT_EQ(printer_channel.Width(), 80);
  printer_channel.PutLineEnd();
  EXPECT_EQ(platform_.bytes, "AB\r\n");
  // A printer channel answers the end test with its own error; a disk file open for writing gives
  // kBadFileMode instead. The line read gives the same error for both.
  EXPECT_EQ(ErrorOf([&] { channels_.AtEndOfChannel(2); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([&] { Text line; channels_.ReadLineFromChannel(2, line); }), kInputPastEndOfFile);

  channels_.CloseChannels({2});
  EXPECT_FALSE(channels_.IsOpen(2));
  EXPECT_EQ(platform_.closes, 0);  // a single printer Channel releases only itself
  channels_.OpenChannel("lpt1:bin", 3, OpenMode::kOutput);
  channels_.PrinterTarget().PutChar(12);
  EXPECT_EQ(platform_.bytes, "AB\r\n\x0c");
  EXPECT_EQ(platform_.opens, 1);

  // An empty list means every channel, and it also releases the printer port, which closing
  // channel 2 by number did not do.
  channels_.CloseChannels({});
  EXPECT_FALSE(channels_.IsOpen(3));
  EXPECT_EQ(platform_.closes, 1);
}

// Opening for output must not destroy the old file yet. The cut comes with the first flush, and
// closing counts as one even when nothing was printed, so the file ends up empty.
TEST_F(ChannelsTest, WritingReplacesOldContentsAtTheFirstFlushOnly) {
  WriteFile(PathOf("lotto.tmp"), "old contents");
  channels_.OpenChannel("lotto.tmp", 1, OpenMode::kOutput);
  EXPECT_EQ(FileContents(PathOf("lotto.tmp")), "old contents");
  channels_.CloseChannels({1});
  EXPECT_EQ(FileContents(PathOf("lotto.tmp")), "");

  channels_.OpenChannel("new.tmp", 1, OpenMode::kOutput);
  EXPECT_TRUE(std::filesystem::is_regular_file(PathOf("new.tmp")));
  Put(1, " Lotto Quick pick : ");
  channels_.SelectForPrint(1).PutLineEnd();
  channels_.CloseChannels({1});
  EXPECT_EQ(FileContents(PathOf("new.tmp")), " Lotto Quick pick : \r\n");
}

TEST_F(ChannelsTest, ClosingTwiceOrClosingWhatWasNeverOpenDoesNothing) {
  channels_.OpenChannel("lotto.tmp", 1, OpenMode::kOutput);
  Put(1, "x");
  channels_.CloseChannels({1});
  EXPECT_EQ(ErrorOf([&] { channels_.CloseChannels({1}); }), 0);
  // Numbers that OpenChannel would refuse, such as 0 and -5, are passed over silently by a close,
  // as are valid numbers that are not open.
  EXPECT_EQ(ErrorOf([&] { channels_.CloseChannels({7, 200, 0, -5}); }), 0);
  // A second close that flushed again could cut the file, so the contents are checked after the
  // extra closes.
  EXPECT_EQ(FileContents(PathOf("lotto.tmp")), "x");
}

TEST_F(ChannelsTest, SixHundredBytesGoAsTheCutOneBlockAtByte513AndTheRestAtClose) {
  // The old file is longer than the 600 new bytes, so a missing cut would leave some of its bytes
  // behind the new ones.
  WriteFile(PathOf("lotto.tmp"), std::string(1000, 'o'));
  std::string bytes;
  for (int i = 0; i < 600; ++i) bytes += static_cast<char>(i % 256);  // 0, 13, 26 and all go as they are
  channels_.OpenChannel("lotto.tmp", 1, OpenMode::kOutput);
  Put(1, bytes.substr(0, 512));
  EXPECT_EQ(FileContents(PathOf("lotto.tmp")), std::string(1000, 'o'));  // all held in the buffer
  // The buffer is full after 512 bytes but is written only when another byte needs room. This byte
  // causes the write and then waits in the buffer itself.
  Put(1, bytes.substr(512, 1));
  EXPECT_EQ(FileContents(PathOf("lotto.tmp")), bytes.substr(0, 512));  // cut, then one block of 512
  // 87 more bytes join the one already waiting, which makes the 88 left for the close. They stay
  // below a full block, so the file must not grow yet.
  Put(1, bytes.substr(513));
  EXPECT_EQ(FileContents(PathOf("lotto.tmp")), bytes.substr(0, 512));
  channels_.CloseChannels({1});
  EXPECT_EQ(FileContents(PathOf("lotto.tmp")), bytes);  // the last 88 at close
}

// The codes from first to 255, once each.
std::string EveryCodeFrom(int first) {
  std::string codes;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int code = first; code <= 255; ++code) codes += static_cast<char>(code);
  return codes;
}

// A code from 32 up adds one to the column, a carriage return sets it to 0, and the other control
// codes leave it alone. The count is kept in eight bits, so 256 characters give 0 and 300 give 300
// - 256 = 44.
TEST_F(ChannelsTest, ColumnCountsPrintableCodesAndCarriageReturnsAsEightBits) {
  struct Case {
    const char* what;
    std::string bytes;
    int column;
  };
  // Codes 14 to 31 add nothing, so 14 to 255 gives the 224 codes from 32 up. In the last row the
  // carriage return is byte 511 and the flush comes at byte 513, the "b"; the column must survive
  // it. After the return come 2 + 2 + 5 + 2 + 4 = 15 counted codes.
  const Case cases[] = {
      {"letters", "abc", 3},
      {"carriage return", "ab\rc", 1},
      {"control codes and line feed stay", "ab\x07\x1b\n\x0c", 2},
      {"code 255 counts", "\xff\x80", 2},
      {"wraps after 255", std::string(256, 'x'), 0},
      {"on past the wrap", std::string(300, 'x'), 44},
      {"every code from 14 to 255", EveryCodeFrom(14), 224},
      {"a carriage return and mixed codes across a flush",
       std::string(510, 'o') + "\rab\x01" "cd\x1f efgh\x7f\x80 xyz", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    channels_.OpenChannel("column.tmp", 1, OpenMode::kOutput);
    Put(1, c.bytes);
    // Selecting the channel again must not reset the column, since each of these lines selects it
    // anew after Put.
    EXPECT_EQ(channels_.SelectForPrint(1).Column(), c.column);
    EXPECT_EQ(channels_.SelectForPrint(1).Width(), 255);
    channels_.SelectForPrint(1).PutLineEnd();
    EXPECT_EQ(channels_.SelectForPrint(1).Column(), 0);
    channels_.CloseChannels({1});
  }
}

// A carriage return ends a line and takes one line feed directly after it along. A carriage return
// directly after a line feed is text instead, and so is a line feed on its own. Byte 26 ends the
// data wherever it stands.
TEST_F(ChannelsTest, LinesEndAtCarriageReturnsAndTheDataAtByte26) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // In "a\r\r\nb" the first return ends "a", the second ends an empty line and takes the line
  // feed, and "b" is left. With 511 letters the return is the last byte of the first 512-byte
  // block and its line feed the first of the next, so the reader must pair them across the edge.
  const Case cases[] = {
      {"CR LF between, none at the end", "A\r\nB", {"A", "B"}},
      {"byte 26 hides the rest", "ab\x1a" "cd\r\n", {"ab"}},
      {"only byte 26", "\x1a\r\n", {}},
      {"line feeds then CR stay in the line", "x\n\ry\r\n", {"x\n\ry"}},
      {"several line feeds then CR", "a\n\n\rb\r", {"a\n\n\rb"}},
      {"lone line feed is part of the line", "a\nb", {"a\nb"}},
      {"blanks at start and end kept", "  lead  \r\n", {"  lead  "}},
      {"byte 0 dropped", std::string("a\0b\0\r\n", 6), {"ab"}},
      {"lone CR ends the line", "a\rb", {"a", "b"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"CR LF across the block edge", std::string(511, 'a') + "\r\nb", {std::string(511, 'a'), "b"}},
      {"byte 26 in the second block", std::string(520, 'a') + "\x1a" + "z", {std::string(520, 'a')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(PathOf("lines.tmp"), c.bytes);
    EXPECT_EQ(LinesOf("lines.tmp"), c.lines);
  }
}

// The reader must raise the error before it touches the caller's text, so a target that held
// "kept" still holds it afterwards.
TEST_F(ChannelsTest, EmptyFileIsAtItsEndAndLeavesTheTargetAlone) {
  WriteFile(PathOf("empty.tmp"), "");
  channels_.OpenChannel("empty.tmp", 1, OpenMode::kInput);
  EXPECT_EQ(channels_.AtEndOfChannel(1), -1);
  Text target = "kept";
  EXPECT_EQ(ErrorOf([&] { channels_.ReadLineFromChannel(1, target); }), kInputPastEndOfFile);
  EXPECT_EQ(target, "kept");
  // Once the end is met it stays met, even when the file grows.
  WriteFile(PathOf("empty.tmp"), "more\r\n");
  EXPECT_EQ(channels_.AtEndOfChannel(1), -1);
}

TEST_F(ChannelsTest, LinesOfAnyLengthUpTo32767Characters) {
  struct Case {
    size_t length;
    int error;
  };
  // 32767 is the longest line accepted, and one character more is refused. The lengths 255, 256
  // and 1000 show that neither an eight-bit length nor the 512-byte block limits a line.
  const Case cases[] = {{255, 0}, {256, 0}, {1000, 0}, {32767, 0}, {32768, kIllegalFunctionCall},
                        {1000000, kIllegalFunctionCall}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // The second line shows that a long line is taken up to and including its line end, with
    // nothing left over for the next read.
    WriteFile(PathOf("long.tmp"), std::string(c.length, 'L') + "\r\nnext");
    channels_.OpenChannel("long.tmp", 1, OpenMode::kInput);
    Text line;
    EXPECT_EQ(ErrorOf([&] { channels_.ReadLineFromChannel(1, line); }), c.error);
    if (c.error == 0) {
      EXPECT_EQ(line, std::string(c.length, 'L'));
      channels_.ReadLineFromChannel(1, line);
      EXPECT_EQ(line, "next");
    }
    // Needed after failed reads too: with channel 1 still open, the next row's OpenChannel would
    // raise kFileAlreadyOpen.
    channels_.CloseChannels({1});
  }
}

TEST_F(ChannelsTest, OperationsOnTheWrongKindOfChannel) {
  WriteFile(PathOf("in.tmp"), "x");
  channels_.OpenChannel("in.tmp", 1, OpenMode::kInput);
  channels_.OpenChannel("out.tmp", 2, OpenMode::kOutput);
  struct Case {
    const char* what;
    std::function<void()> operation;
    int error;
  };
  // The table's functions hold this by reference, so it is declared before them and must live as
  // long as they do.
  Text line;
  // The same mistake gives different errors by operation. On the writing channel the end test
  // reports a bad file mode, but the line read reports input past the end.
  const Case cases[] = {
      {"print to channel 0", [&] { channels_.SelectForPrint(0); }, kBadFileNameOrNumber},
      {"print to channel 256", [&] { channels_.SelectForPrint(256); }, kBadFileNameOrNumber},
      {"print to a closed channel", [&] { channels_.SelectForPrint(5); }, kBadFileNameOrNumber},
      {"print to a reading channel", [&] { channels_.SelectForPrint(1); }, kBadFileMode},
      {"end test on a closed channel", [&] { channels_.AtEndOfChannel(5); }, kBadFileNameOrNumber},
      {"end test on a writing channel", [&] { channels_.AtEndOfChannel(2); }, kBadFileMode},
      {"line read on a closed channel", [&] { channels_.ReadLineFromChannel(5, line); },
       kBadFileNameOrNumber},
      {"line read on a writing channel", [&] { channels_.ReadLineFromChannel(2, line); },
       kInputPastEndOfFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf(c.operation), c.error);
  }
  EXPECT_EQ(channels_.AtEndOfChannel(1), 0);  // the end test takes nothing away
  channels_.ReadLineFromChannel(1, line);
  EXPECT_EQ(line, "x");
}

TEST_F(ChannelsTest, SameFileChecksCompareResolvedFullPaths) {
  WriteFile(PathOf("lotto.tmp"), "A\r\n");
  channels_.OpenChannel("lotto.tmp", 1, OpenMode::kInput);
  channels_.OpenChannel("./lotto.tmp", 2, OpenMode::kInput);  // two readers are fine
  // Three spellings of one file: the plain name, a way up through the parent directory and back,
  // and the absolute path. Comparing the names as typed would catch only the first and let the
  // others overwrite a file that is being read.
  for (const std::string& name : {std::string("lotto.tmp"), std::string("../") +
                                      std::filesystem::path(directory_).filename().string() + "/lotto.tmp",
                                  PathOf("lotto.tmp")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ErrorOf([&] { channels_.OpenChannel(name, 3, OpenMode::kOutput); }), kFileAlreadyOpen);
  }
  EXPECT_FALSE(channels_.IsOpen(3));
  // A refused open must leave the file as it was, neither cut nor rewritten.
  EXPECT_EQ(FileContents(PathOf("lotto.tmp")), "A\r\n");
  channels_.OpenChannel("LOTTO.TMP", 3, OpenMode::kOutput);  // letter case makes another file

  // Both readers have to go first, because an open for output is refused while any channel holds
  // the file.
  channels_.CloseChannels({1, 2});
  channels_.OpenChannel("lotto.tmp", 1, OpenMode::kOutput);
  EXPECT_EQ(ErrorOf([&] { channels_.OpenChannel("lotto.tmp", 2, OpenMode::kOutput); }), kFileAlreadyOpen);
  channels_.OpenChannel("lotto.tmp", 2, OpenMode::kInput);  // reading is never checked
}

TEST_F(ChannelsTest, DeleteFileRefusesHeldFilesAndMissingOnes) {
  WriteFile(PathOf("lotto.tmp"), "A\r\n");
  channels_.OpenChannel("lotto.tmp", 1, OpenMode::kInput);
  EXPECT_EQ(ErrorOf([&] { channels_.DeleteFile("lotto.tmp"); }), kFileAlreadyOpen);
  // A pattern is refused as well when it matches a file that is held open, and the file must still
  // be there afterwards.
  EXPECT_EQ(ErrorOf([&] { channels_.DeleteFile("lotto.*"); }), kFileAlreadyOpen);
  EXPECT_EQ(FileContents(PathOf("lotto.tmp")), "A\r\n");
  channels_.CloseChannels({1});
  channels_.DeleteFile("lotto.tmp");
  EXPECT_EQ(FileContents(PathOf("lotto.tmp")), "<missing>");

  // The directory and the link exist under plain names, yet deleting them must give "file not
  // found", because only regular files count. The link points to a real file to show that it is
  // not followed.
  ASSERT_EQ(mkdir(PathOf("dir.tmp").c_str(), 0755), 0);
  WriteFile(PathOf("target"), "t");
  ASSERT_EQ(symlink(PathOf("target").c_str(), PathOf("link.tmp").c_str()), 0);
  struct Case {
    const char* name;
    int error;
  };
  const Case cases[] = {
      {"lotto.tmp", kFileNotFound}, {"dir.tmp", kFileNotFound}, {"link.tmp", kFileNotFound},
      {"nodir/lotto.tmp", kFileNotFound}, {"*.none", kFileNotFound}, {"d*/x", kFileNotFound},
      {"", kBadFileNameOrNumber}, {"a|b", kBadFileName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { channels_.DeleteFile(c.name); }), c.error);
  }
  // The link itself must also survive, not just the file behind it.
  EXPECT_TRUE(std::filesystem::is_symlink(PathOf("link.tmp")));
  EXPECT_EQ(FileContents(PathOf("target")), "t");
}

TEST_F(ChannelsTest, DeleteFileWithWildcardsRemovesEveryMatchingRegularFile) {
  // "?" stands for exactly one character, so "?.tmp" fits "a.tmp" and "b.tmp" but not ".h.tmp",
  // which has two before the ending. "d.tmp" fits by name but is a directory, and is passed over
  // without an error.
  for (const char* name : {"a.tmp", "b.tmp", "c.txt", ".h.tmp"}) WriteFile(PathOf(name), "x");
  ASSERT_EQ(mkdir(PathOf("d.tmp").c_str(), 0755), 0);
  channels_.DeleteFile("?.tmp");
  EXPECT_EQ(FileContents(PathOf("a.tmp")), "<missing>");
  EXPECT_EQ(FileContents(PathOf("b.tmp")), "<missing>");
  EXPECT_EQ(FileContents(PathOf("c.txt")), "x");
  EXPECT_EQ(FileContents(PathOf(".h.tmp")), "x");
  EXPECT_TRUE(std::filesystem::is_directory(PathOf("d.tmp")));
}

TEST_F(ChannelsTest, OnlyTheNameItselfIsCheckedNotTheCurrentDirectory) {
  // The directory's name holds characters that are refused or act as wildcards in a file name. If
  // the check or the pattern search were run on the full path, the plain names below would fail or
  // match the wrong files.
  ASSERT_EQ(mkdir(PathOf("odd*:dir?").c_str(), 0755), 0);
  ASSERT_EQ(chdir(PathOf("odd*:dir?").c_str()), 0);
  WriteFile("keep.tmp", "x");
  channels_.OpenChannel("lotto.tmp", 1, OpenMode::kOutput);
  Put(1, "A");
  channels_.CloseChannels({1});
  EXPECT_EQ(LinesOf("lotto.tmp"), std::vector<std::string>{"A"});
  channels_.DeleteFile("lotto.tmp");
  EXPECT_EQ(FileContents(PathOf("odd*:dir?/lotto.tmp")), "<missing>");
  EXPECT_EQ(ErrorOf([&] { channels_.DeleteFile(".."); }), kFileNotFound);  // a directory, no pattern
  // The file next to the deleted one must remain: neither the plain delete nor the one for ".."
  // may turn into a pattern that takes in more.
  EXPECT_EQ(FileContents(PathOf("odd*:dir?/keep.tmp")), "x");
}

TEST_F(ChannelsTest, LinksFifosAndDirectoriesAreRefusedWithoutBlocking) {
  // The link's target does not exist, so an open for writing that followed the link would create
  // it. The last check of the test looks for exactly that.
  ASSERT_EQ(symlink(PathOf("elsewhere").c_str(), PathOf("link.tmp").c_str()), 0);
  // A plain open of a FIFO waits for the other end, and nothing here opens it. A regression would
  // therefore hang the test and not just fail it.
  ASSERT_EQ(mkfifo(PathOf("fifo.tmp").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(PathOf("dir.tmp").c_str(), 0755), 0);
  for (const char* name : {"link.tmp", "fifo.tmp", "dir.tmp"}) {
    for (OpenMode mode : {OpenMode::kInput, OpenMode::kOutput}) {
      SCOPED_TRACE(std::string(name) + (mode == OpenMode::kInput ? " for reading" : " for writing"));
      EXPECT_EQ(ErrorOf([&] { channels_.OpenChannel(name, 1, mode); }), kPathFileAccessError);
      EXPECT_FALSE(channels_.IsOpen(1));
    }
  }
  EXPECT_EQ(FileContents(PathOf("elsewhere")), "<missing>");  // nothing created through the link
}

TEST_F(ChannelsTest, MissingFilesAndDirectories) {
  WriteFile(PathOf("plain"), "x");
  struct Case {
    const char* name;
    OpenMode mode;
    int error;
  };
  // A missing last part is "file not found", a missing directory before it "path not found".
  // "plain" is a regular file used as a directory and counts as a missing path.
  const Case cases[] = {
      {"missing.tmp", OpenMode::kInput, kFileNotFound},
      {"nodir/lotto.tmp", OpenMode::kInput, kPathNotFound},
      {"nodir/lotto.tmp", OpenMode::kOutput, kPathNotFound},
      {"plain/lotto.tmp", OpenMode::kOutput, kPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { channels_.OpenChannel(c.name, 1, c.mode); }), c.error);
  }
}

TEST_F(ChannelsTest, UnreadableCurrentDirectoryIsDeviceUnavailable) {
  // The directory is removed while it is the current one, so the system can no longer give its
  // path. Relative names then cannot be made into full paths, and both operations report that
  // before they look for the file.
  ASSERT_EQ(mkdir(PathOf("doomed").c_str(), 0755), 0);
  ASSERT_EQ(chdir(PathOf("doomed").c_str()), 0);
  ASSERT_EQ(rmdir(PathOf("doomed").c_str()), 0);
  EXPECT_EQ(ErrorOf([&] { channels_.OpenChannel("lotto.tmp", 1, OpenMode::kOutput); }), kDeviceUnavailable);
  EXPECT_EQ(ErrorOf([&] { channels_.DeleteFile("lotto.tmp"); }), kDeviceUnavailable);
  // An absolute name does not need the current directory.
  channels_.OpenChannel(PathOf("lotto.tmp"), 1, OpenMode::kOutput);
}

TEST_F(ChannelsTest, PermissionBitsGiveAccessErrors) {
  if (!PermissionsApply()) GTEST_SKIP() << "permission bits do not bind the superuser";
  WriteFile(PathOf("read_only.tmp"), "x");
  ASSERT_EQ(chmod(PathOf("read_only.tmp").c_str(), 0444), 0);
  WriteFile(PathOf("secret.tmp"), "x");
  ASSERT_EQ(chmod(PathOf("secret.tmp").c_str(), 0200), 0);
  ASSERT_EQ(mkdir(PathOf("locked").c_str(), 0755), 0);
  WriteFile(PathOf("locked/kept.tmp"), "x");
  // The directory is locked last, because the file inside could not be created afterwards.
  ASSERT_EQ(chmod(PathOf("locked").c_str(), 0555), 0);
  struct Case {
    const char* what;
    std::function<void()> operation;
  };
  const Case cases[] = {
      {"write a read-only file", [&] { channels_.OpenChannel("read_only.tmp", 1, OpenMode::kOutput); }},
      {"read an unreadable file", [&] { channels_.OpenChannel("secret.tmp", 1, OpenMode::kInput); }},
      {"create in a read-only directory",
       [&] { channels_.OpenChannel("locked/new.tmp", 1, OpenMode::kOutput); }},
      {"delete in a read-only directory", [&] { channels_.DeleteFile("locked/kept.tmp"); }},
  };
  // The rows can share channel 1 because each open is refused and leaves it closed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf(c.operation), kPathFileAccessError);
  }
  EXPECT_FALSE(channels_.IsOpen(1));
}

TEST_F(ChannelsTest, DiskFullAtAFlushClosesTheChannelAndKeepsWhatWasWritten) {
  std::string bytes(1200, 'd');
  // Repeating letters make lost or shifted bytes visible. They include no carriage return, zero or
  // byte 26, so LinesOf reads the whole file back as one line.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  // The limit falls inside the second block: 512 bytes go out whole, then only 700 - 512 = 188 of
  // the next 512 fit.
  FileSizeLimit limit(700);
  channels_.OpenChannel("lotto.tmp", 1, OpenMode::kOutput);
  PrintTarget& target = channels_.SelectForPrint(1);
  // Declared outside the lambda so that it can be read after the error. The exception skips the
  // ++put, which leaves it at the index of the byte that failed.
  size_t put = 0;
  EXPECT_EQ(ErrorOf([&] {
              for (; put < bytes.size(); ++put) target.PutChar(static_cast<uint8_t>(bytes[put]));
            }),
            kDiskFull);
  EXPECT_EQ(put, 1024u);  // the second block met the limit when byte 1025 arrived
  EXPECT_FALSE(channels_.IsOpen(1));
  // The failed flush has already closed the channel, so closing everything finds nothing to write
  // and must not raise the error a second time.
  EXPECT_EQ(ErrorOf([&] { channels_.CloseChannels({}); }), 0);
  EXPECT_EQ(LinesOf("lotto.tmp"), std::vector<std::string>{bytes.substr(0, 700)});
}

TEST_F(ChannelsTest, ClosingEverythingAfterFailuresEndsWithEveryChannelClosed) {
  FileSizeLimit limit(100);
  channels_.OpenChannel("one.tmp", 1, OpenMode::kOutput);
  channels_.OpenChannel("two.tmp", 2, OpenMode::kOutput);
  channels_.OpenChannel("lpt1:bin", 3, OpenMode::kOutput);
  // 300 bytes stay below one block, so no write is tried here despite the limit of 100. The errors
  // come when the channels are closed.
  Put(1, std::string(300, '1'));
  Put(2, std::string(300, '2'));
  Put(3, "p");
  // The ending path closes everything again after each failure until a close of everything succeeds.
  std::vector<int> errors;
  // Each failing close must still get rid of the channel it failed on, so two full files cost two
  // errors and the third attempt succeeds. The bound of 10 ends the test if a channel were never
  // let go.
  for (int attempt = 0; attempt < 10; ++attempt) {
    int error = ErrorOf([&] { channels_.CloseChannels({}); });
    if (error == 0) break;
    errors.push_back(error);
  }
  EXPECT_EQ(errors, (std::vector<int>{kDiskFull, kDiskFull}));
  for (int16_t channel : {1, 2, 3}) EXPECT_FALSE(channels_.IsOpen(channel));
  // The port must be released exactly once over all the attempts, even though the file channels
  // failed.
  EXPECT_EQ(platform_.closes, 1);
  EXPECT_EQ(FileContents(PathOf("one.tmp")), std::string(100, '1'));
  EXPECT_EQ(FileContents(PathOf("two.tmp")), std::string(100, '2'));
}

}  // namespace
