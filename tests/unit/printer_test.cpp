// Printer ports through a fake platform: the exact bytes of both routes, the shared column and descriptor,
// the option text, and the errors of opening and writing.
#include "devices/printer.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devices/channels.h"
#include "errors/run_time_error.h"
#include "platform/printer_devices.h"

namespace {

// A port of the fake machine: what reached it, and how often its descriptor was opened and closed.
struct FakePort {
  bool present = true;
  std::string bytes;
  int opens = 0;
  int closes = 0;
  std::deque<PrinterCondition> conditions;  // given to the next writes, before they succeed again
  PrinterCondition close_condition = PrinterCondition::kWritten;  // what the close of the port tells
  std::string cause;                                               // the cause of any failure
  bool prints_as_pages = false;                                    // a queue that turns text into pages
  std::string label;                                               // how the port names itself
  std::deque<PrinterCondition> close_steps;  // what the close tells before close_condition (kProgress ...)
  std::vector<PrinterWait> waits;            // the wait each write and close was given
};

// Printer ports that, like the Linux printer drivers, refuse a second open while one is open.
class FakePrinterPlatform : public PrinterPlatform {
 public:
  std::unique_ptr<PrinterDevice> OpenPort(int port) override {
    FakePort& fake = ports.at(port);
    open_cause_ = fake.cause;
    if (!fake.present || fake.opens > fake.closes) return nullptr;
    ++fake.opens;
    return std::make_unique<Device>(fake);
  }
  std::string OpenFailureCause() const override { return open_cause_; }
  std::array<FakePort, 4> ports;  // 1 to 3

 private:
  class Device : public PrinterDevice {
   public:
    explicit Device(FakePort& port) : port_(port) {}
    ~Device() override { ++port_.closes; }
    PrinterCondition WriteByte(uint8_t byte, const PrinterWait& wait) override {
      port_.waits.push_back(wait);
      if (!port_.conditions.empty()) {
        PrinterCondition condition = port_.conditions.front();
        port_.conditions.pop_front();
        if (condition != PrinterCondition::kWritten) return condition;
      }
      port_.bytes += static_cast<char>(byte);
      return PrinterCondition::kWritten;
    }
    PrinterCondition Close(const PrinterWait& wait) override {
      port_.waits.push_back(wait);
      if (port_.close_steps.empty()) return port_.close_condition;
      PrinterCondition step = port_.close_steps.front();
      port_.close_steps.pop_front();
      return step;
    }
    std::string Label() const override { return port_.label; }
    std::string FailureCause() const override { return port_.cause; }
    bool PrintsAsPages() const override { return port_.prints_as_pages; }

   private:
    FakePort& port_;
  };
  std::string open_cause_;
};

// A keyboard of the test: the keys typed so far, taken in order.
class TypedKeys : public KeySource {
 public:
  // After a hang-up the end of input is always there to take, as on a terminal.
  bool KeyWaiting() override { return !typed.empty() || hung_up; }
  Key ReadKey() override {
    if (typed.empty()) return Key{KeyName::kEndOfInput, 0};
    Key key = typed.front();
    typed.pop_front();
    return key;
  }
  void DiscardTypeAhead() override { typed.clear(); }
  std::deque<Key> typed;
  bool hung_up = false;
};

// One print statement with a single text item and the end separator.
void PrintLine(PrintTarget& target, const std::string& text) {
  for (unsigned char c : text) target.PutChar(c);
  target.PutLineEnd();
}

// The error number a call raises, or 0 when it raises none.
int ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.key().group, kErrorGroup);
    return error.key().number;
  }
  return 0;
}

// The error a call raises, or nothing when it raises none.
std::optional<RunTimeError> RaisedBy(const std::function<void()>& call) {
  try {
    call();
  } catch (const RunTimeError& error) {
    return error;
  }
  return std::nullopt;
}

class PrinterTest : public ::testing::Test {
 protected:
  std::unique_ptr<PrinterChannel> Open(std::string_view option = "bin", int port = 1) {
    return printer_.OpenChannel(port, option, OpenMode::kOutput);
  }
  const std::string& Printed(int port = 1) { return platform_.ports[port].bytes; }

  FakePrinterPlatform platform_;
  PrinterPorts printer_{platform_};
};

TEST_F(PrinterTest, ManualLinesOnChannelThenFormFeedThroughPrinterTarget) {
  std::vector<std::string> lines = {std::string(75, '*'), "*  PROGRAM NAME: NUMORA v1.02" + std::string(44, ' ') + "*",
                                    std::string(80, 'W'), " Stats\t\x1a\x0c", std::string(60, '=')};
  while (lines.size() < 62) lines.push_back("");
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  expected += "\x0c\r\n";

  auto channel3 = Open("bin");
  for (const std::string& line : lines) PrintLine(*channel3, line);
  PrintLine(printer_.Target(), "\x0c");

  EXPECT_EQ(Printed(), expected);
  EXPECT_EQ(platform_.ports[1].opens, 1);  // channel 3 and the PrinterTarget share the descriptor
  EXPECT_EQ(printer_.Target().Column(), 0);
}

TEST_F(PrinterTest, SetsOnAReopenedChannelKeepTheDescriptorAndSendOnlyTheirLines) {
  auto channel3 = Open("bin");  // the manual's channel is still open when the sets are printed
  const std::string sets[] = {" Lotto Quick pick :  34  17  38  32  28  49 ", " Lotto Quick pick :  9  38  44  10  23  21 ",
                              " Lotto Quick pick :  1  2  3  4  5  54 "};
  std::unique_ptr<PrinterChannel> channel2;
  std::string expected;
  for (const std::string& set : sets) {
    channel2.reset();
    channel2 = Open("bin");
    PrintLine(*channel2, set);
    expected += set + "\r\n";
  }
  channel2.reset();
  channel3.reset();
  EXPECT_EQ(Printed(), expected);
  EXPECT_EQ(platform_.ports[1].opens, 1);
  EXPECT_EQ(platform_.ports[1].closes, 0);  // closing single Channels keeps the port's descriptor

  printer_.CloseEverything();
  EXPECT_EQ(platform_.ports[1].closes, 1);
  EXPECT_EQ(Printed(), expected);
}

TEST_F(PrinterTest, BothRoutesReachThePrinterInProgramOrder) {
  auto channel = Open("bin");
  channel->PutChar('a');
  printer_.Target().PutChar('b');
  channel->PutChar('c');
  printer_.Target().PutLineEnd();
  channel->PutLineEnd();
  EXPECT_EQ(Printed(), "abc\r\n\r\n");
}

TEST_F(PrinterTest, RawOptionChannelPassesEveryByteUnchanged) {
  auto channel = Open("bin");
  std::string all;
  for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
  for (unsigned char c : all) channel->PutChar(c);
  EXPECT_EQ(Printed(), all);
}

TEST_F(PrinterTest, LineOfExactlyTheWidth) {
  const std::string line(80, 'A');
  struct Case { const char* route; const char* option; std::string expected; };  // no option: the target
  const Case cases[] = {
      {"PrinterTarget", nullptr, line + "\r\n\r\n"},  // the full line ends itself, the line end adds an empty line
      {"lpt1: without RawOption", "", line + "\r\n\r\n"},
      {"lpt1:bin", "bin", line + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    FakePrinterPlatform platform;
    PrinterPorts printer(platform);
    std::unique_ptr<PrinterChannel> channel;
    if (c.option != nullptr) channel = printer.OpenChannel(1, c.option, OpenMode::kOutput);
    PrintTarget& target = channel ? *channel : printer.Target();
    EXPECT_EQ(target.Width(), 80);
    PrintLine(target, line);
    EXPECT_EQ(platform.ports[1].bytes, c.expected);
    EXPECT_EQ(target.Column(), 0);
  }
}

TEST_F(PrinterTest, TranslatingRouteBreaksAfterTheCharacterThatFillsTheLine) {
  PrintLine(printer_.Target(), std::string(81, 'B'));
  EXPECT_EQ(Printed(), std::string(80, 'B') + "\r\nB\r\n");
}

TEST_F(PrinterTest, TranslatingRouteAddsLineFeedsOnlyAfterCarriageReturns) {
  PrintTarget& target = printer_.Target();
  target.PutChar(13);  // a carriage return of the text brings its line feed
  target.PutChar(10);  // a line feed of the text is sent even right after it
  target.PutChar(13);
  target.PutLineEnd();  // the line end's own line feed is dropped only behind its carriage return
  target.PutChar(12);
  target.PutChar(10);
  EXPECT_EQ(Printed(), "\r\n\n\r\n\r\n\x0c\n");
}

TEST_F(PrinterTest, ColumnIsSharedByEveryRouteOnThePort) {
  auto channel3 = Open("bin");
  PrintTarget& target = printer_.Target();
  for (char c : std::string("abc")) channel3->PutChar(c);
  EXPECT_EQ(target.Column(), 3);
  target.PutChar('x');
  EXPECT_EQ(channel3->Column(), 4);
  channel3->PutChar(8);  // backspace takes one off
  target.PutChar(12);    // other control codes leave it
  EXPECT_EQ(target.Column(), 3);

  channel3.reset();
  auto channel2 = Open("bin");  // opening and closing Channels does not reset it
  EXPECT_EQ(channel2->Column(), 3);
  channel2->PutChar(13);
  EXPECT_EQ(target.Column(), 0);
  target.PutChar(8);
  EXPECT_EQ(target.Column(), 0);  // never below 0

  for (int i = 0; i < 258; ++i) channel2->PutChar('z');  // an 8-bit count (no line break on this route)
  EXPECT_EQ(channel2->Column(), 2);
}

TEST_F(PrinterTest, OptionTextDecidesTheRawOption) {
  struct Case { const char* option; int result; };  // 1 RawOption, 0 none, else the error
  const Case cases[] = {
      {"bin", 1}, {"BIN", 1}, {"bIn", 1}, {"  bin", 1}, {"bin   ", 1}, {" BiN ", 1},
      {"", 0}, {"    ", 0},
      {"b in", kBadFileName}, {"bi n", kBadFileName}, {"binary", kBadFileName}, {"bin x", kBadFileName},
      {"bi", kBadFileName}, {"raw", kBadFileName}, {"\tbin", kBadFileName}, {"bin\r", kBadFileName},
      {"xbin", kBadFileName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("option \"") + c.option + "\"");
    int result = -1;
    int error = ErrorOf([&] { result = ReadRawOption(c.option) ? 1 : 0; });
    EXPECT_EQ(error != 0 ? error : result, c.result);
    std::unique_ptr<PrinterChannel> channel;
    EXPECT_EQ(ErrorOf([&] { channel = Open(c.option); }), error);
    if (channel) {
      EXPECT_EQ(channel->RawOption(), c.result == 1);
    }
  }
  EXPECT_EQ(platform_.ports[1].opens, 1);  // a refused option never opens the port
}

TEST_F(PrinterTest, OpenFailuresComeBeforeAnythingIsPrinted) {
  EXPECT_EQ(ErrorOf([&] { printer_.OpenChannel(1, "bin", OpenMode::kInput); }), kBadFileMode);
  EXPECT_EQ(ErrorOf([&] { printer_.OpenChannel(1, "junk", OpenMode::kInput); }), kBadFileMode);
  EXPECT_EQ(platform_.ports[1].opens, 0);

  platform_.ports[1].present = false;
  EXPECT_EQ(ErrorOf([&] { Open("bin"); }), kDeviceUnavailable);
  EXPECT_EQ(ErrorOf([&] { printer_.Target().PutChar(12); }), kDeviceUnavailable);
  EXPECT_EQ(ErrorOf([&] { printer_.Target().PutChar(12); }), kDeviceUnavailable);  // still not open
  EXPECT_EQ(Printed(), "");

  platform_.ports[1].present = true;
  printer_.Target().PutChar('k');
  EXPECT_EQ(Printed(), "k");
}

TEST_F(PrinterTest, EachPortHasItsOwnDescriptorAndColumn) {
  auto lpt2 = Open("bin", 2);
  auto lpt1 = Open("bin", 1);
  PrintLine(*lpt2, "two");
  lpt1->PutChar('1');
  printer_.Target().PutChar('t');  // the PrinterTarget is LPT1
  EXPECT_EQ(Printed(1), "1t");
  EXPECT_EQ(Printed(2), "two\r\n");
  EXPECT_EQ(lpt1->Column(), 2);
  EXPECT_EQ(lpt2->Column(), 0);
  lpt1.reset();
  lpt2.reset();
  printer_.CloseEverything();
  EXPECT_EQ(platform_.ports[1].closes, 1);
  EXPECT_EQ(platform_.ports[2].closes, 1);
  EXPECT_EQ(platform_.ports[3].opens, 0);
}

TEST_F(PrinterTest, CloseOfEverythingClosesTheTargetAndItsNextByteReopensThePort) {
  PrintTarget& target = printer_.Target();
  target.PutChar('a');
  printer_.CloseEverything();
  EXPECT_EQ(platform_.ports[1].closes, 1);
  printer_.CloseEverything();  // nothing left to close
  EXPECT_EQ(platform_.ports[1].closes, 1);

  target.PutChar('b');
  EXPECT_EQ(platform_.ports[1].opens, 2);
  EXPECT_EQ(target.Column(), 2);  // the port's state lives for the whole run
  EXPECT_EQ(Printed(), "ab");
}

TEST_F(PrinterTest, WriteConditionsRaiseTheirErrorsOnBothRoutes) {
  struct Case { PrinterCondition condition; int error; };
  const Case cases[] = {
      {PrinterCondition::kOutOfPaper, kOutOfPaper},       {PrinterCondition::kNotReady, kDeviceTimeout},
      {PrinterCondition::kWriteFault, kDeviceFault},      {PrinterCondition::kNoUnit, kDeviceUnavailable},
      {PrinterCondition::kOtherFailure, kDeviceIoError},  {PrinterCondition::kDeadline, kDeviceTimeout},
  };
  auto channel = Open("bin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    platform_.ports[1].conditions = {c.condition};
    EXPECT_EQ(ErrorOf([&] { channel->PutChar('x'); }), c.error);
    platform_.ports[1].conditions = {PrinterCondition::kWritten, c.condition};
    EXPECT_EQ(ErrorOf([&] { printer_.Target().PutLineEnd(); }), c.error);  // on the line feed after 13
  }
  EXPECT_EQ(Printed(), std::string(6, '\r'));
}

// Every call on a printer may wait 30 seconds from its start, watching the break; a close that makes
// progress gets the 30 seconds again; a deadline that passes is "Device timeout", saying so before what
// the system tells of the job left behind.
TEST(PrinterWaitTest, EveryCallWaitsTheBusyLimitWatchingTheBreakAndATimeoutSaysSo) {
  using std::chrono::seconds;
  using Clock = std::chrono::steady_clock;
  struct NoBreak : BreakWatch {
    bool Watching() override { return true; }
    bool BreakTyped() override { return false; }
  } watch;
  FakePrinterPlatform platform;
  PrinterPorts printer(platform, &watch);
  FakePort& lpt1 = platform.ports[1];
  lpt1.label = "LPT1 (lp -d office)";
  lpt1.cause = "LPT1 (lp -d office): the command is left running, and its job may not have arrived";
  lpt1.close_steps = {PrinterCondition::kProgress, PrinterCondition::kProgress};
  lpt1.close_condition = PrinterCondition::kDeadline;
  Clock::time_point before = Clock::now();
  PrintLine(printer.Target(), "x");
  std::optional<RunTimeError> error = RaisedBy([&] { printer.CloseEverything(); });
  Clock::time_point after = Clock::now();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->key(), (ErrorKey{kErrorGroup, kDeviceTimeout}));
  EXPECT_EQ(error->cause(), "LPT1 (lp -d office): no progress for 30 seconds\n" + lpt1.cause);
  ASSERT_EQ(lpt1.waits.size(), 6u);  // "x", 13, 10, and the close three times
  for (size_t i = 0; i < lpt1.waits.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lpt1.waits[i].watch, &watch);
    EXPECT_GE(lpt1.waits[i].deadline, before + seconds(30));
    EXPECT_LE(lpt1.waits[i].deadline, after + seconds(30));
    if (i > 0) {
      EXPECT_GE(lpt1.waits[i].deadline, lpt1.waits[i - 1].deadline);
    }
  }

  lpt1.cause.clear();
  lpt1.conditions = {PrinterCondition::kDeadline};
  error = RaisedBy([&] { printer.Target().PutChar('y'); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->key(), (ErrorKey{kErrorGroup, kDeviceTimeout}));
  EXPECT_EQ(error->cause(), "LPT1 (lp -d office): no progress for 30 seconds");
}

TEST_F(PrinterTest, FailuresCarryTheCauseThePlatformTells) {
  FakePort& lpt1 = platform_.ports[1];
  lpt1.present = false;
  lpt1.cause = "LPT1 is /dev/lp0 (NUMORA_LPT1): No such file or directory";
  for (const std::function<void()>& call : std::vector<std::function<void()>>{
           [&] { Open("bin"); }, [&] { printer_.Target().PutChar(12); }}) {
    std::optional<RunTimeError> error = RaisedBy(call);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->key(), (ErrorKey{kErrorGroup, kDeviceUnavailable}));
    EXPECT_EQ(error->cause(), lpt1.cause);
  }

  lpt1.present = true;
  lpt1.cause = "LPT1 (/dev/usb/lp0): the printer is out of paper";
  auto channel = Open("bin");
  lpt1.conditions = {PrinterCondition::kOutOfPaper};
  std::optional<RunTimeError> error = RaisedBy([&] { channel->PutChar('x'); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->key(), (ErrorKey{kErrorGroup, kOutOfPaper}));
  EXPECT_EQ(error->cause(), lpt1.cause);
  EXPECT_EQ(lpt1.closes, 1);  // the failed port is given up before the error is raised
}

// The close of everything ends a spooler's job: a job not taken is raised once the port is released.
TEST_F(PrinterTest, CloseOfEverythingRaisesAJobThatWasNotTaken) {
  struct Case { PrinterCondition close; ErrorKey error; };
  const Case cases[] = {
      {PrinterCondition::kOtherFailure, {kErrorGroup, kDeviceIoError}},
      {PrinterCondition::kNotReady, {kErrorGroup, kDeviceTimeout}},
      {PrinterCondition::kBreak, kBreakPiece},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.number);
    FakePrinterPlatform platform;
    PrinterPorts printer(platform);
    FakePort& lpt1 = platform.ports[1];
    lpt1.close_condition = c.close;
    lpt1.cause = "LPT1 (lp -d nosuch): lp: Error - The printer or class does not exist.";
    auto channel = printer.OpenChannel(1, "bin", OpenMode::kOutput);
    PrintLine(*channel, "set");
    channel.reset();
    std::optional<RunTimeError> error = RaisedBy([&] { printer.CloseEverything(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->key(), c.error);
    EXPECT_EQ(error->cause(), c.close == PrinterCondition::kBreak ? "" : lpt1.cause);
    EXPECT_EQ(lpt1.closes, 1);
    EXPECT_FALSE(RaisedBy([&] { printer.CloseEverything(); }));  // released: nothing left to wait for
    EXPECT_EQ(lpt1.bytes, "set\r\n");
  }
}

// Where the printout is turned into pages, the line ends after a job's last form feed would start a blank
// page: they are held back, sent before any byte that follows them, and dropped at the job's end.
TEST_F(PrinterTest, LineEndsAfterTheLastFormFeedOfAJobAreNotSentWhereItPrintsAsPages) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // print statements through the PrinterTarget
    std::string pages;               // what a queue that prints as pages gets
  };
  const Case cases[] = {
      {"the manual alone", {"manual", "\x0c"}, "manual\r\n\x0c"},
      {"the manual and then sets", {"manual", "\x0c", "set 1", "set 2"}, "manual\r\n\x0c\r\nset 1\r\nset 2\r\n"},
      {"empty lines after the form feed", {"manual", "\x0c", "", ""}, "manual\r\n\x0c"},
      {"two form feeds", {"\x0c", "\x0c"}, "\x0c\r\n\x0c"},
      {"sets alone: no form feed", {"set 1", ""}, "set 1\r\n\r\n"},
      {"a form feed inside a line", {"a\x0c" "b"}, "a\x0c" "b\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool prints_as_pages : {true, false}) {
      FakePrinterPlatform platform;
      PrinterPorts printer(platform);
      platform.ports[1].prints_as_pages = prints_as_pages;
      std::string every_byte;
      for (const std::string& line : c.lines) {
        PrintLine(printer.Target(), line);
        every_byte += line + "\r\n";
      }
      printer.CloseEverything();
      EXPECT_EQ(platform.ports[1].bytes, prints_as_pages ? c.pages : every_byte);
      EXPECT_EQ(printer.Target().Column(), 0) << "the column moves as if they were sent";
    }
  }
}

// A new job after the close of everything starts without the line ends the last one dropped.
TEST_F(PrinterTest, HeldLineEndsBelongToTheirJob) {
  FakePort& lpt1 = platform_.ports[1];
  lpt1.prints_as_pages = true;
  PrintLine(printer_.Target(), "\x0c");
  printer_.CloseEverything();
  PrintLine(printer_.Target(), "next");
  printer_.CloseEverything();
  EXPECT_EQ(lpt1.bytes, "\x0cnext\r\n");
  EXPECT_EQ(lpt1.opens, 2);

  // A failure while they are sent: the port is given up, and the next job has none of them either.
  PrintLine(printer_.Target(), "\x0c");
  lpt1.conditions = {PrinterCondition::kWritten, PrinterCondition::kWriteFault};
  EXPECT_EQ(ErrorOf([&] { printer_.Target().PutChar('x'); }), kDeviceFault);
  EXPECT_EQ(lpt1.closes, 3);
  PrintLine(printer_.Target(), "y");
  EXPECT_EQ(lpt1.bytes, "\x0cnext\r\n\x0c\ry\r\n");
}

TEST_F(PrinterTest, BreakDuringAWriteIsTheBreak) {
  auto channel = Open("bin");
  platform_.ports[1].conditions = {PrinterCondition::kBreak};
  std::optional<RunTimeError> error = RaisedBy([&] { channel->PutChar('x'); });
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->IsBreak());
  EXPECT_EQ(platform_.ports[1].closes, 1);
}

// Keys typed while a printer is awaited stay for line input, in order; a break among them is found.
TEST(WatchedKeysTest, KeysTakenDuringAWaitStayInOrder) {
  TypedKeys typed;
  WatchedKeys keys(typed, true);
  typed.typed = {CharacterKey('1'), Key{KeyName::kLeft, 0}};
  EXPECT_FALSE(keys.BreakTyped());
  EXPECT_TRUE(typed.typed.empty());
  typed.typed = {CharacterKey('2')};
  EXPECT_TRUE(keys.KeyWaiting());
  EXPECT_EQ(keys.ReadKey(), CharacterKey('1'));
  EXPECT_EQ(keys.ReadKey(), (Key{KeyName::kLeft, 0}));
  EXPECT_EQ(keys.ReadKey(), CharacterKey('2'));
  EXPECT_FALSE(keys.KeyWaiting());

  for (Key break_key : {CharacterKey(3), Key{KeyName::kBreak, 0}}) {
    typed.typed = {CharacterKey('a'), break_key, CharacterKey('b')};
    EXPECT_TRUE(keys.BreakTyped());
    keys.DiscardTypeAhead();  // as the break report does
    EXPECT_FALSE(keys.KeyWaiting());
  }

  typed.typed = {CharacterKey('z')};  // then the terminal hung up: the end of input is taken once
  typed.hung_up = true;
  EXPECT_FALSE(keys.BreakTyped());
  EXPECT_FALSE(keys.Watching());
  EXPECT_EQ(keys.ReadKey(), CharacterKey('z'));
  EXPECT_EQ(keys.ReadKey().name, KeyName::kEndOfInput);
}

TEST(WatchedKeysTest, KeysThatAreNotTypedAreNeverTakenAhead) {
  TypedKeys redirected;
  redirected.typed = {CharacterKey('N'), CharacterKey(3)};
  WatchedKeys keys(redirected, false);
  EXPECT_FALSE(keys.Watching());
  EXPECT_FALSE(keys.BreakTyped());
  EXPECT_EQ(redirected.typed.size(), 2u);
  EXPECT_EQ(keys.ReadKey(), CharacterKey('N'));
}

}  // namespace
