// Tests of print statements: the characters of each item, the item fit rule, moves to a column, the
// formatted number fields of the tally table, and the choice of target.
#include "console/print_statements.h"

#include <gtest/gtest.h>

#include <string>

#include "console/screen.h"
#include "console_fakes.h"
#include "errors/run_time_error.h"
#include "screen_fixture.h"

namespace {

using screen_testing::RaisedNumber;
using screen_testing::RaisedPlace;

// A Channel or printer that keeps its bytes; a line end is 13, 10.
class FakeTarget : public PrintTarget {
 public:
  explicit FakeTarget(int width) : width_(width) {}
  // Counts characters since the last line end, from 0, and does not wrap at the width. A line end
  // found in bytes was therefore asked for by the print statements.
  void PutChar(uint8_t code) override {
    bytes.push_back(static_cast<char>(code));
    ++column;
  }
  void PutLineEnd() override {
    bytes += "\r\n";
    column = 0;
  }
  int Column() override { return column; }
  int Width() override { return width_; }
  std::string bytes;
  int column = 0;

 private:
  int width_;
};

// Channel 1 a file for writing, channel 2 a printer channel, channel 3 open for reading.
class FakeChannels : public ChannelTargets {
 public:
  // RaiseError leaves by an exception, so the failing channels return no target.
  PrintTarget& SelectForPrint(int16_t channel) override {
    if (channel == 1) return file;
    if (channel == 2) return printer_channel;
    if (channel == 3) RaiseError(kBadFileMode);
    RaiseError(kBadFileNameOrNumber);
  }
  PrintTarget& PrinterTarget() override { return printer; }
  FakeTarget file{255};
  FakeTarget printer_channel{80};
  FakeTarget printer{80};
};

class PrintStatementsTest : public ::testing::Test {
 protected:
  // With stdout_is_console false the same statements run against redirected output, as
  // RedirectedPrintTest needs.
  explicit PrintStatementsTest(bool stdout_is_console = true)
      : screen_(DisplayGeometry{}),
        output_(screen_testing::MakeScreenOutput(stdout_is_console, screen_, display_, out_)),
        print_(*output_, channels_) {
    screen_.SetDisplayMode(9);
  }

  std::string RowText(int row) const { return screen_testing::RowText(screen_, row); }
  // Unlike RowText, which leaves off the blanks at a row's end, this gives a fixed number of
  // cells, so trailing blanks can be compared.
  std::string RowStart(int row, size_t length) const {
    return screen_testing::RowStart(screen_, row, static_cast<int>(length));
  }

  // Writes one tally pair as the tally table does.
  void PrintPair(float number, int64_t count) {
    print_.PrintWithFormat(" #### ");
    print_.RealItem(number, Separator::kJoin);
    print_.IntegerItem(count, Separator::kJoin);
    print_.EndOutputStatement();
  }

  // The order of these members matters: output_ is built from screen_, display_ and out_, and
  // print_ from output_ and channels_, so each must be declared after what it refers to.
  FakeStandardOutput out_;
  FakeDisplay display_;
  Screen screen_;
  std::unique_ptr<ScreenOutput> output_;
  FakeChannels channels_;
  PrintStatements print_;
};

class RedirectedPrintTest : public PrintStatementsTest {
 protected:
  RedirectedPrintTest() : PrintStatementsTest(false) {}

  std::string Written() {
    output_->Refresh();
    return out_.written;
  }
};

// A value that is not negative gets a blank where the minus sign would stand. The two ends of the
// 16-bit range are among the cases, since -32768 has no positive counterpart in 16 bits.
TEST(IntegerText, SignPositionDigitsAndOneBlank) {
  struct Case {
    int16_t value;
    const char* expected;
  };
  const Case kCases[] = {
      {7, " 7 "}, {34, " 34 "}, {0, " 0 "}, {-5, "-5 "}, {-32768, "-32768 "}, {32767, " 32767 "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(IntegerText(c.value), c.expected);
  }
}

// The chosen channel stays the target until an item carries kEnd. Two blanks stand between the
// numbers, one behind 34 and one in the sign position of 17, and the last number's blank is kept
// before the line end.
TEST_F(PrintStatementsTest, SetLineOnChannelOne) {
  const int16_t kSet[] = {34, 17, 38, 32, 28, 49};
  print_.PrintToChannel(1);
  print_.TextItem(" Lotto Quick pick : ", Separator::kJoin);
  for (int i = 0; i < 5; ++i) print_.IntegerItem(kSet[i], Separator::kJoin);
  print_.IntegerItem(kSet[5], Separator::kEnd);
  EXPECT_EQ(channels_.file.bytes, " Lotto Quick pick :  34  17  38  32  28  49 \r\n");

  // One-digit numbers make a shorter line; the statement ended, so the screen is the target again.
  const int16_t kShortSet[] = {3, 15, 2, 30, 41, 5};
  channels_.file.bytes.clear();
  print_.PrintToChannel(1);
  print_.TextItem(" Lotto Quick pick : ", Separator::kJoin);
  for (int16_t number : kShortSet) print_.IntegerItem(number, Separator::kJoin);
  // Ending with an empty item gives the same line end as putting kEnd on the last number.
  print_.TextItem("", Separator::kEnd);
  EXPECT_EQ(channels_.file.bytes, " Lotto Quick pick :  3  15  2  30  41  5 \r\n");
  print_.TextItem("screen", Separator::kJoin);
  EXPECT_EQ(RowText(1), "screen");
}

TEST_F(PrintStatementsTest, EmptyItemWithTheEndGivesOrEndsALine) {
  print_.PrintToChannel(1);
  print_.TextItem("", Separator::kEnd);
  EXPECT_EQ(channels_.file.bytes, "\r\n");

  print_.TextItem("", Separator::kEnd);
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{2, 1}));  // an empty row
  print_.TextItem("abc", Separator::kJoin);
  print_.TextItem("", Separator::kEnd);
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{3, 1}));  // ends the current row only
}

// From column 7, 80 - 7 + 1 = 74 columns are left and 43 characters end before column 50. From
// column 41 only 40 are left, so the whole item moves to row 4 instead of being split.
TEST_F(PrintStatementsTest, ItemFitsInTheRestOfTheScreenRow) {
  const Text item(43, 'x');
  screen_.PlaceCursor(1, 7);
  print_.TextItem(item, Separator::kJoin);
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{1, 50}));  // 74 were left: it fits

  screen_.PlaceCursor(3, 41);
  print_.TextItem(item, Separator::kJoin);
  EXPECT_EQ(RowText(3), "");
  EXPECT_EQ(RowText(4), item);
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{4, 44}));

  // An item that exactly fills the rest of the row fits and leaves the wrap pending.
  screen_.PlaceCursor(6, 38);
  print_.TextItem(item, Separator::kJoin);
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{6, 81}));
}

// The ItemFitRule on a printer-like target of width 80 and a file target of width 255.
TEST_F(PrintStatementsTest, ItemFitRule) {
  struct Case {
    const char* name;
    int16_t channel;
    int column;
    size_t length;
    bool line_end_first;
  };
  // Columns count from 0 here, and an item fits while column + length is at most the width: 1 + 79
  // = 80 fits, 1 + 80 = 81 does not. At column 0 a line end would gain nothing, so even 300
  // characters go out at once. Lengths of 256 and more also show that the length is not cut to 8
  // bits, where 256 would count as 0 and seem to fit. A width of 255 sets no limit.
  const Case kCases[] = {
      {"80 characters at column 0", 2, 0, 80, false},
      {"80 characters at column 1", 2, 1, 80, true},
      {"79 characters at column 1", 2, 1, 79, false},
      {"300 characters at column 0 go whole", 2, 0, 300, false},
      {"256 characters at column 5", 2, 5, 256, true},
      {"one character past the width", 2, 81, 1, true},
      {"an empty item always fits", 2, 81, 0, false},
      {"no limit on a file", 1, 200, 300, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The column is set directly, without bytes, so that a case can start anywhere in a line.
    FakeTarget& target = c.channel == 1 ? channels_.file : channels_.printer_channel;
    target.bytes.clear();
    target.column = c.column;
    print_.PrintToChannel(c.channel);
    print_.TextItem(Text(c.length, 'p'), Separator::kEnd);
    EXPECT_EQ(target.bytes, (c.line_end_first ? "\r\n" : "") + Text(c.length, 'p') + "\r\n");
  }
}

// A form feed is an ordinary text item: its byte goes out unchanged and the statement's own line
// end follows it.
TEST_F(PrintStatementsTest, FormFeedToThePrinter) {
  print_.PrintToPrinter();
  print_.TextItem(CharFromCode(12), Separator::kEnd);
  EXPECT_EQ(channels_.printer.bytes, "\x0c\r\n");
}

// " 3 " takes 3 columns and the other five numbers 4 each, 23 in all, which leaves the cursor at
// 24.
TEST_F(PrintStatementsTest, SixNumbersOnOneScreenRow) {
  for (int16_t number : {3, 15, 22, 30, 41, 52}) print_.IntegerItem(number, Separator::kJoin);
  EXPECT_EQ(RowText(1), " 3  15  22  30  41  52");
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{1, 24}));  // right behind the last blank
}

// Columns 77 to 80 leave room for 4 characters, but "-32768 " needs 7 with its blank. A number is
// moved whole, as text is.
TEST_F(PrintStatementsTest, LongNumberItemMovesToTheNextRow) {
  screen_.PlaceCursor(1, 77);
  print_.IntegerItem(int16_t{-32768}, Separator::kJoin);
  EXPECT_EQ(RowText(2), "-32768");
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{2, 8}));
}

TEST_F(PrintStatementsTest, MoveToColumnOnTheScreen) {
  struct Case {
    const char* name;
    int16_t column;
    int from;
    ScreenCursor to;  // starting on row 10
  };
  // A column beyond 80 is taken around the width, so 85 becomes 5 while 80 stays 80; anything
  // below 1 becomes 1. A target left of the cursor needs a line end first, and blanks then lead up
  // to it.
  const Case kCases[] = {
      {"7 from 1: six blanks", 7, 1, {10, 7}},
      {"7 from 7: nothing", 7, 7, {10, 7}},
      {"7 from 65: line end and six blanks", 7, 65, {11, 7}},
      {"5 from 65", 5, 65, {11, 5}},
      {"5 from 1: four blanks", 5, 1, {10, 5}},
      {"5 from the pending wrap", 5, 81, {11, 5}},
      {"0 counts as 1", 0, 1, {10, 1}},
      {"negative from 10: a line end", -3, 10, {11, 1}},
      {"85 is column 5", 85, 1, {10, 5}},
      {"80 from 1", 80, 1, {10, 80}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    screen_.PlaceCursor(10, c.from);
    print_.MoveToColumn(c.column);
    // The empty joined item puts nothing, so the cursor must still stand where the move left it,
    // even at the last column.
    print_.TextItem("", Separator::kJoin);
    EXPECT_EQ(screen_.cursor(), c.to);
  }
}

// The fake's column 70 is position 71. Column 5 lies behind it, so a line end and four blanks are
// sent; column 75 lies ahead, so 74 - 70 = 4 blanks are enough.
TEST_F(PrintStatementsTest, MoveToColumnOnAChannelUsesItsWidth) {
  channels_.printer_channel.column = 70;
  print_.PrintToChannel(2);
  print_.MoveToColumn(5);
  EXPECT_EQ(channels_.printer_channel.bytes, "\r\n    ");
  channels_.file.column = 70;
  print_.PrintToChannel(1);
  print_.MoveToColumn(75);
  EXPECT_EQ(channels_.file.bytes, "    ");
}

TEST_F(PrintStatementsTest, TallyPairs) {
  struct Case {
    const char* name;
    float number;
    int64_t count;
    const char* expected;
  };
  // The minus sign uses one of the four positions, so -999 fills the field and 10000 is one digit
  // too long. A number that does not fit is printed whole behind a "%", never cut, and this pushes
  // the rest of the row to the right. The last two counts need the 64-bit item.
  const Case kCases[] = {
      {"7 and 12", 7, 12, "    7    12 "},
      {"54 and 0", 54, 0, "   54     0 "},
      {"a count of 10000 grows the field", 7, 10000, "    7  %10000 "},
      {"-32768", 7, -32768, "    7  %-32768 "},
      {"-999 just fits", 7, -999, "    7  -999 "},
      {"a count above 16 bits", 7, 40000, "    7  %40000 "},
      {"a count above 32 bits", 7, 20000000000, "    7  %20000000000 "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    screen_.PlaceCursor(5, 1);
    PrintPair(c.number, c.count);
    const std::string expected = c.expected;
    // One cell more than the text is compared, to show that nothing was written behind it.
    EXPECT_EQ(RowStart(5, expected.size() + 1), expected + " ");
    EXPECT_EQ(screen_.cursor(), (ScreenCursor{5, static_cast<int>(expected.size()) + 1}));
    screen_.ClearScreen();
  }
}

TEST_F(PrintStatementsTest, RealItemsRoundHalfAwayFromZero) {
  struct Case {
    float value;
    const char* expected;
  };
  // 2.5 and 0.5 tell this rule from rounding to the even neighbour, which would give 2 and 0; 3.5
  // gives 4 either way. 1e10f is exact as a float, so all its digits can be compared.
  const Case kCases[] = {
      {2.5f, "    3 "}, {3.5f, "    4 "}, {2.49f, "    2 "}, {0.5f, "    1 "},
      {-2.5f, "   -3 "}, {0.0f, "    0 "}, {12345.6f, " %12346 "}, {-999.4f, " -999 "},
      {-0.3f, "   -0 "},  // a negative value keeps its sign position even when it rounds to 0
      {1e10f, " %10000000000 "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    screen_.PlaceCursor(5, 1);
    print_.PrintWithFormat(" #### ");
    print_.RealItem(c.value, Separator::kJoin);
    print_.EndOutputStatement();
    const std::string expected = c.expected;
    EXPECT_EQ(RowStart(5, expected.size()), expected);
    EXPECT_EQ(screen_.cursor(), (ScreenCursor{5, static_cast<int>(expected.size()) + 1}));
    screen_.ClearScreen();
  }
}

// Each item uses the single field anew: " 1", then "%234" because three digits exceed two
// positions, then " 5".
TEST_F(PrintStatementsTest, FormatRestartsAfterItsLastField) {
  print_.PrintWithFormat("##");
  print_.IntegerItem(int16_t{1}, Separator::kJoin);
  print_.IntegerItem(int16_t{234}, Separator::kJoin);
  print_.IntegerItem(int16_t{5}, Separator::kEnd);
  EXPECT_EQ(RowText(1), " 1%234 5");
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{2, 1}));

  // After the end the format is gone: an integer is unformatted again.
  print_.IntegerItem(int16_t{5}, Separator::kJoin);
  EXPECT_EQ(RowText(2), " 5");
}

// The literals behind the last field belong to the line: " ", " 9" and " <" are put before kEnd
// moves to the next row.
TEST_F(PrintStatementsTest, TrailingLiteralsComeBeforeTheLineEnd) {
  print_.PrintWithFormat(" ## <");
  print_.IntegerItem(int16_t{9}, Separator::kEnd);
  EXPECT_EQ(RowText(1), "  9 <");
  EXPECT_EQ(screen_.cursor(), (ScreenCursor{2, 1}));
}

// A field may have 24 positions at most.
TEST_F(PrintStatementsTest, FieldWidths) {
  print_.PrintWithFormat(Text(24, '#'));
  print_.IntegerItem(int16_t{1}, Separator::kJoin);
  print_.EndOutputStatement();
  EXPECT_EQ(RowText(1), Text(23, ' ') + "1");

  // Setting a wider format raises nothing yet; the error comes with the first item that needs the
  // field.
  print_.PrintWithFormat(Text(25, '#'));
  EXPECT_EQ(RaisedNumber([&] { print_.IntegerItem(int16_t{1}, Separator::kJoin); }), kIllegalFunctionCall);
}

TEST_F(PrintStatementsTest, FormatFailures) {
  struct Case {
    const char* name;
    Text format;
    bool text_item;
    int error;
    const char* put_first;  // the literals already put when the error comes
  };
  // Literals are put while the next field is being looked for, so "ab" is already on the screen
  // when the format turns out to have none. Text that meets a number field is a type mismatch,
  // while a format without a field is an illegal call for text and numbers alike.
  const Case kCases[] = {
      {"empty format", "", false, kIllegalFunctionCall, ""},
      {"no field", "ab", false, kIllegalFunctionCall, "ab"},
      {"text against a number field", " #### ", true, kTypeMismatch, ""},
      {"text with no field", "  ", true, kIllegalFunctionCall, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    screen_.PlaceCursor(5, 1);
    print_.PrintWithFormat(c.format);
    EXPECT_EQ(RaisedNumber([&] {
                if (c.text_item) {
                  print_.TextItem("t", Separator::kJoin);
                } else {
                  print_.RealItem(1.0f, Separator::kJoin);
                }
              }),
              c.error);
    // RowText leaves off trailing blanks, so literals made of blanks read as an empty row here.
    EXPECT_EQ(RowText(5), c.put_first);
    // Gives up the statement that the error left half done, before the next case begins its own.
    print_.Abandon();
    screen_.ClearScreen();
  }
}

// Integers have a form of their own outside a format; a real item needs a field to be printed in.
TEST_F(PrintStatementsTest, RealOutsideAFormatIsRefused) {
  EXPECT_EQ(RaisedNumber([&] { print_.RealItem(1.0f, Separator::kJoin); }), kIllegalFunctionCall);
}

// The channels' own errors reach the caller unchanged, and a selection that failed must not change
// the target.
TEST_F(PrintStatementsTest, ChannelSelectionFailuresPassThrough) {
  EXPECT_EQ(RaisedNumber([&] { print_.PrintToChannel(3); }), kBadFileMode);
  EXPECT_EQ(RaisedNumber([&] { print_.PrintToChannel(0); }), kBadFileNameOrNumber);
  print_.TextItem("s", Separator::kJoin);  // still on the screen
  EXPECT_EQ(RowText(1), "s");
}

// Abandon adds no line end: the file keeps "half" as it was, and the next item goes to the screen
// without a new selection.
TEST_F(PrintStatementsTest, AbandonGoesBackToTheScreen) {
  print_.PrintToChannel(1);
  print_.TextItem("half", Separator::kJoin);
  print_.Abandon();
  print_.TextItem("screen", Separator::kJoin);
  EXPECT_EQ(channels_.file.bytes, "half");
  EXPECT_EQ(RowText(1), "screen");
}

// Two places on separate lines, so that an earlier statement's place can be told from the failing
// one's.
TEST_F(PrintStatementsTest, AFailingStatementReportsItsOwnCallSite) {
  const auto elsewhere = SourceLocation::current();
  const auto here = SourceLocation::current();
  // An earlier statement leaves its place behind. The next call must replace it before the channel
  // is selected, because the error is raised inside the fake, which is given no place.
  print_.MoveToColumn(3, elsewhere);
  EXPECT_EQ(RaisedPlace([&] { print_.PrintToChannel(9, here); }), CallSiteOf(here));
  print_.MoveToColumn(3, here);
  // The place of the last statement remains current after its call has returned.
  EXPECT_EQ(CallScope::Current(), CallSiteOf(here));
  // The format is set in one place and the mismatch arises in another; the item's place is the one
  // reported.
  print_.PrintWithFormat("#", elsewhere);
  EXPECT_EQ(RaisedPlace([&] { print_.TextItem("x", Separator::kJoin, here); }), CallSiteOf(here));
}

// Without a console the same 80-column rule holds: 50 + 30 fills the line without a line end, and
// "c" as the 81st character brings one first. The move to column 5 then sends four blanks, since
// the line end has set the count back.
TEST_F(RedirectedPrintTest, ScreenColumnIsTheRedirectedByteCount) {
  print_.TextItem(Text(50, 'a'), Separator::kJoin);
  print_.TextItem(Text(30, 'b'), Separator::kJoin);  // exactly fills the 80 columns
  print_.TextItem("c", Separator::kEnd);             // past them: a line end first
  print_.MoveToColumn(5);
  print_.TextItem("d", Separator::kEnd);
  EXPECT_EQ(Written(), Text(50, 'a') + Text(30, 'b') + "\r\nc\r\n    d\r\n");
}

}  // namespace
