// Tests of keyboard line input: AskLine on a real screen model with keys, standard output and display faked.
#include "console/line_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "answer_keys.h"
#include "console/screen.h"
#include "console_fakes.h"
#include "screen_fixture.h"
#include "errors/run_time_error.h"

namespace {

using namespace answer_keys;

// Keys that arrive in bursts, with an empty entry in the queue wherever the program has to wait.
// Two bursts give: empty, keys, empty, keys, empty. KeyWaiting is false at an empty entry, and the
// ReadKey that meets one counts a wait and notes the state of display and cursor mark before it
// hands over the next key. FakeKeySource cannot show this, since its keys are all waiting from the
// start.
class BurstKeys : public KeySource {
 public:
  BurstKeys(const FakeDisplay& display, const Screen& screen) : display_(display), screen_(screen) {
    queue_.push_back(std::nullopt);
  }
  // A burst needs at least one key: ReadKey removes one empty entry per call and takes what
  // follows as a key.
  void Burst(std::vector<Key> keys) {
    for (Key key : keys) queue_.push_back(key);
    queue_.push_back(std::nullopt);
  }
  bool KeyWaiting() override { return !queue_.empty() && queue_.front().has_value(); }
  Key ReadKey() override {
    if (!queue_.empty() && !queue_.front()) {
      queue_.pop_front();
      ++waits;
      // Display updates since the previous wait mean that the user sees the current state. As
      // shows_ starts at 0, the first wait needs an update too.
      if (display_.shows > shows_) ++waits_with_display_up_to_date;
      // One letter per wait: "-" for a hidden mark, "i" for the insert shape, "o" for the other.
      marks.push_back(!screen_.cursor_mark_shown() ? '-' : screen_.cursor_mark_insert() ? 'i' : 'o');
      shows_ = display_.shows;
    }
    // Reached after the last empty entry is removed, so running out of keys counts as one more
    // wait and then ends the input.
    if (queue_.empty()) return Key{KeyName::kEndOfInput, 0};
    const Key key = *queue_.front();
    queue_.pop_front();
    return key;
  }
  void DiscardTypeAhead() override { queue_.clear(); }
  int waits = 0;
  int waits_with_display_up_to_date = 0;
  std::string marks;

 private:
  const FakeDisplay& display_;
  const Screen& screen_;
  int shows_ = 0;
  std::deque<std::optional<Key>> queue_;
};

// A screen model of 25 by 80 with line input on it; the two console flags are the parameters.
class AskLineTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(true, true); }
  // Gives a fresh screen and line input for a choice of streams. The keys, the display counters
  // and the bytes in out_ carry over, so a test that compares output after a second question
  // clears out_.written itself.
  void Start(bool stdin_is_console, bool stdout_is_console) {
    // The line input goes first because it was built on the screen and output that are replaced
    // next.
    input_.reset();
    screen_.emplace(DisplayGeometry{});
    output_ = screen_testing::MakeScreenOutput(stdout_is_console, *screen_, display_, out_);
    input_.emplace(*output_, *screen_, keys_, LineInputPolicy::For(stdin_is_console, stdout_is_console));
  }
  // The glyphs of a screen row, an empty cell as a blank, blanks at its end removed.
  std::string Row(int row) const {
    std::string text;
    for (int column = 1; column <= screen_->columns(); ++column) {
      const uint8_t glyph = screen_->CellAt(row, column).glyph;
      text.push_back(glyph == 0 ? ' ' : static_cast<char>(glyph));
    }
    // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
    // an empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  ScreenCursor At(int row, int column) const { return ScreenCursor{row, column}; }
  // What reached standard output once the screen has handed over its pending bytes.
  const std::string& Written() {
    // Without this, bytes still held by the screen output would be absent from the comparison.
    output_->Refresh();
    return out_.written;
  }
  // A bell goes either to the display or as byte 7 to standard output, so the sum serves both
  // set-ups. Only bytes already handed over are counted, as there is no Refresh here.
  int Bells() const {
    return display_.bells + static_cast<int>(std::count(out_.written.begin(), out_.written.end(), '\x07'));
  }
  // Asks with a real target and the keys given; gives the value stored.
  float AskReal(const Text& prompt, std::string_view typed) {
    keys_.Type(typed);
    // A start value that Enter alone cannot give, since that stores 0; a target left untouched
    // shows up as -1.
    float value = -1;
    input_->AskLine(prompt, value);
    return value;
  }
  Text AskText(const Text& prompt, std::string_view typed) {
    keys_.Type(typed);
    Text value = "unset";
    input_->AskLine(prompt, value);
    return value;
  }
  // Asks and gives the key of the error that ended the question.
  std::optional<ErrorKey> AskRaising(const Text& prompt) {
    Text value;
    try {
      input_->AskLine(prompt, value);
    } catch (const RunTimeError& error) {
      return error.key();
    }
    return std::nullopt;
  }

  FakeStandardOutput out_;
  FakeDisplay display_;
  FakeKeySource keys_;
  std::optional<Screen> screen_;
  std::unique_ptr<ScreenOutput> output_;
  std::optional<LineInput> input_;
};

TEST_F(AskLineTest, AnswerIsEchoedAfterThePromptAndTheCursorGoesBelow) {
  EXPECT_EQ(AskText(" Y or N", "y\r"), "y");
  EXPECT_EQ(Row(1), " Y or N? y");
  EXPECT_EQ(screen_->cursor(), At(2, 1));
  EXPECT_EQ(AskReal("Count", "\r"), 0.0f) << "Enter alone gives 0";
  EXPECT_EQ(Row(2), "Count?");
  EXPECT_EQ(screen_->cursor(), At(3, 1));
  EXPECT_EQ(Written(), "");
}

TEST_F(AskLineTest, ChangesAreShownFromTheFirstChangedPosition) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::string row;
    int column;  // of the cursor before Enter
  };
  // In the Ctrl-End case the two Lefts go back from behind "c" to "b", and the cut from there on
  // leaves "a". In the inserted case Home and Ins put "X" before "ab".
  const Case cases[] = {
      {"typed", Typed("abc"), "P? abc", 7},
      {"inserted", {CharacterKey('a'), CharacterKey('b'), kHome, kIns, CharacterKey('X')}, "P? Xab", 5},
      {"shortened: the lost cell blanked", {CharacterKey('a'), CharacterKey('b'), CharacterKey('c'), kHome, kDel},
       "P? bc", 4},
      {"erased", {CharacterKey('a'), CharacterKey('b'), kEsc, CharacterKey('c')}, "P? c", 5},
      {"Right at the end adds a blank", {CharacterKey('a'), kRight, CharacterKey('b')}, "P? a b", 7},
      {"Ctrl-End", {CharacterKey('a'), CharacterKey('b'), CharacterKey('c'), kLeft, kLeft, kCtrlEnd}, "P? a", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    out_.written.clear();
    Start(true, true);
    for (Key key : c.keys) keys_.Press(key);
    // Ends the question without Enter, so the cursor stays on the answer's row and can be checked
    // there.
    keys_.Press(Key{KeyName::kEndOfInput, 0});
    EXPECT_EQ(AskRaising("P"), (ErrorKey{kErrorGroup, kInputPastEndOfFile}));
    EXPECT_EQ(Row(1), c.row);
    // For "Xab" the cursor stood behind the "X" at column 5; the end of input moves it behind the
    // whole answer, to column 7.
    EXPECT_EQ(screen_->cursor(), At(1, static_cast<int>(c.row.size()) + 1)) << "end of input: at the end";
  }
}

TEST_F(AskLineTest, CursorMovesAcrossTheRowEnd) {
  // "P? " and 77 characters fill row 1: the cursor is seen on a blank at column 1 of row 2.
  keys_.Type(Text(77, 'a'));
  keys_.Press(kEnd);
  keys_.Press(kBackspace);
  // Backspace took the 77th "a", so the cursor is at column 80 behind 76 characters. Right enters
  // a blank there and moves on to row 2, where the "z" goes.
  keys_.Press(kRight);
  keys_.Press(CharacterKey('z'));
  keys_.Press(kLeft);
  // The first Left goes back onto the "z", this one across the row end onto the blank at column
  // 80.
  keys_.Press(kLeft);
  keys_.Press(kEnter);
  Text value;
  input_->AskLine("P", value);
  EXPECT_EQ(value, Text(76, 'a') + " z");
  EXPECT_EQ(Row(1), "P? " + Text(76, 'a'));
  EXPECT_EQ(screen_->CellAt(1, 80).glyph, ' ') << "Right at the end entered a blank";
  EXPECT_EQ(Row(2), "z");
  EXPECT_EQ(screen_->cursor(), At(2, 1)) << "Enter on row 1, column 80: the next output starts on row 2";
}

// Uses a line input of its own, because input_ reads from keys_, where no wait can be seen.
TEST_F(AskLineTest, CursorIsShownInARealCellWhileWaiting) {
  BurstKeys keys(display_, *screen_);
  LineInput input(*output_, *screen_, keys, LineInputPolicy::For(true, true));
  // Fills row 1 to column 80, so the second wait finds the cursor at column 1 of row 2.
  keys.Burst(Typed(Text(77, 'a')));
  keys.Burst({kBackspace, kIns});
  keys.Burst({kEnter});
  Text value;
  input.AskLine("P", value);
  EXPECT_EQ(value, Text(76, 'a'));
  EXPECT_EQ(Row(1), "P? " + Text(76, 'a'));
  EXPECT_EQ(Row(2), "") << "the blank written under the cursor";
  EXPECT_EQ(screen_->cursor(), At(2, 1));
  EXPECT_EQ(keys.waits, 3);
  EXPECT_EQ(keys.waits_with_display_up_to_date, 3) << "the display is brought up to date before each wait";
  // The waits fall before the first burst, before the second and before the third. Ins comes in
  // the second, so only the last wait shows the insert shape.
  EXPECT_EQ(keys.marks, "ooi") << "the mark's shape follows the insert mode";
  EXPECT_FALSE(screen_->cursor_mark_shown()) << "hidden once the answer is taken";
}

// 78 characters, the question mark and a blank make exactly 80, so the answer begins at column 1
// of the next row even when it is empty.
TEST_F(AskLineTest, PromptEndingAtColumn80StartsTheAnswerOnTheNextRow) {
  const Text prompt(78, 'q');
  AskText(prompt, "\r");
  EXPECT_EQ(Row(1), prompt + "?");
  EXPECT_EQ(screen_->CellAt(2, 1).glyph, ' ') << "the blank the cursor was placed back on";
  EXPECT_EQ(screen_->cursor(), At(3, 1)) << "two rows below the prompt's last row";
  AskText(prompt, "x\r");
  EXPECT_EQ(Row(3), prompt + "?");
  EXPECT_EQ(Row(4), "x");
  EXPECT_EQ(screen_->cursor(), At(5, 1));
}

// The prompt takes 3 columns, which leaves 77 characters for row 1 and 23 for row 2. Home moves
// only the cursor, and Enter takes the answer to its end, not up to the cursor.
TEST_F(AskLineTest, WrappedAnswerIsTakenWholeWithEnterOnItsFirstRow) {
  keys_.Type(Text(100, 'a'));
  keys_.Press(kHome);
  keys_.Press(kEnter);
  Text value;
  input_->AskLine("P", value);
  EXPECT_EQ(value, Text(100, 'a'));
  EXPECT_EQ(Row(1), "P? " + Text(77, 'a'));
  EXPECT_EQ(Row(2), Text(23, 'a'));
  EXPECT_EQ(screen_->cursor(), At(2, 1)) << "the next output goes over the answer's second row";
}

TEST_F(AskLineTest, AnswerAtTheBottomOfTheViewportScrollsIt) {
  screen_->SetTextViewport(6, 20);
  // Fourteen line ends bring the cursor from row 6 to row 20, the bottom of the viewport.
  for (int row = 6; row < 20; ++row) screen_->PutScreenChar(13);
  keys_.Type(Text(100, 'b'));
  keys_.Press(kEnter);
  Text value;
  input_->AskLine("P", value);
  EXPECT_EQ(value, Text(100, 'b'));
  // The prompt was written on row 20. The wrap of the answer scrolled it to row 19, and the line
  // end after Enter to row 18.
  EXPECT_EQ(Row(18), "P? " + Text(77, 'b'));
  EXPECT_EQ(Row(19), Text(23, 'b'));
  EXPECT_EQ(screen_->cursor(), At(20, 1));
}

struct RedoCase {
  const char* answer;
  const char* message;  // nullptr: a plain failure
};

// A plain failure shows only the redo line; the other two show their message above it. 1E39 is
// beyond the range of a float, which ends near 3.4E38, so the 1E38 asked at the end of the test is
// accepted.
constexpr RedoCase kRedoCases[] = {
    {"abc", nullptr},
    {"1E39", "Overflow"},
    {"40000%", "Type mismatch"},
};

TEST_F(AskLineTest, FailedAnswerIsAskedAgainBelowRedoFromStart) {
  for (const RedoCase& c : kRedoCases) {
    SCOPED_TRACE(c.answer);
    Start(true, true);
    // Both answers are queued at once, and the second is still there after the failure: a redo
    // does not discard type-ahead.
    EXPECT_EQ(AskReal("Count", std::string(c.answer) + "\r5\r"), 5.0f);
    // The row under the failed answer stays empty. "1E39" thus fills five rows and leaves the
    // cursor on row 6, "abc" four rows and row 5.
    std::vector<std::string> rows = {std::string("Count? ") + c.answer, ""};
    if (c.message) rows.push_back(c.message);
    rows.push_back("Redo from start");
    rows.push_back("Count? 5");
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(Row(static_cast<int>(i) + 1), rows[i]) << "row " << i + 1;
    EXPECT_EQ(screen_->cursor(), At(static_cast<int>(rows.size()) + 1, 1));
  }
  EXPECT_EQ(AskReal("Count", "1E38\r"), 1e38f);
}

TEST_F(AskLineTest, RedirectedStreamsGetPromptAnswerAndLineEnd) {
  Start(false, false);
  EXPECT_EQ(AskReal("How many", "12\r"), 12.0f);
  EXPECT_EQ(Written(), "How many? 12\r\n");
  out_.written.clear();
  // Two values for one target fail as a whole; the "y" before the comma is not kept.
  EXPECT_EQ(AskText("Again", "y,n\ry\r"), "y");
  EXPECT_EQ(Written(), "Again? y,n\r\n\r\nRedo from start\r\nAgain? y\r\n");
  out_.written.clear();
  EXPECT_EQ(AskReal("Count", "1E39\r3\r"), 3.0f);
  EXPECT_EQ(Written(), "Count? 1E39\r\n\r\nOverflow\r\nRedo from start\r\nCount? 3\r\n");
}

TEST_F(AskLineTest, RedirectedInputLineEnds) {
  Start(false, false);
  // The 13 ends the first answer and leaves the 10 in the queue for the second question to meet.
  keys_.Type("5\r\ny\r");
  float count = 0;
  input_->AskLine("A", count);
  Text answer;
  input_->AskLine("B", answer);
  EXPECT_EQ(count, 5.0f);
  EXPECT_EQ(answer, "y") << "the 10 after 13 does nothing at the start of the second answer";
  // Here no 13 comes before a 10, so each 10 ends an answer: "N", "3" and then an empty one.
  keys_.Type("N\n3\n\n");
  input_->AskLine("C", answer);
  input_->AskLine("D", count);
  input_->AskLine("E", answer);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(count, 3.0f) << "a 10 alone ends the answer";
  EXPECT_EQ(Written(), "A? 5\r\nB? y\r\nC? N\r\nD? 3\r\nE? \r\n");
}

TEST_F(AskLineTest, RedirectedBytesActAsTheirKeys) {
  Start(false, false);
  // The literal is split after \x08 because the "c" would otherwise be read as a further hex
  // digit.
  EXPECT_EQ(AskText("P", "ab\x08" "c\x07\xfd\r"), "ac\xfd") << "8 deletes, 7 rings, 253 is entered";
  EXPECT_EQ(Written(), "P? \x07" "ac\xfd\r\n") << "the bell in order with the screen's bytes";
  out_.written.clear();
  // Only what follows the 27 counts. "ab" and six blanks make 8 positions, and "c" is the ninth
  // character.
  EXPECT_EQ(AskText("P", "xyz\x1b" "ab\tc\r"), "ab      c") << "27 erases, 9 places blanks to the stop";
}

// Keys from the console, output to a file. The cursor stands on the "b" at Enter, yet the file
// gets all of "abc", and the moves leave no trace in it.
TEST_F(AskLineTest, RedirectedOutputGetsTheWholeAnswerOnceWithTheCursorInside) {
  Start(true, false);
  keys_.Type("abc");
  keys_.Press(kLeft);
  keys_.Press(kLeft);
  keys_.Press(kEnter);
  Text value;
  input_->AskLine("P", value);
  EXPECT_EQ(value, "abc");
  EXPECT_EQ(Written(), "P? abc\r\n");
  EXPECT_EQ(Row(1), "abc") << "the echo goes to the display only";
  EXPECT_EQ(screen_->cursor(), At(2, 1)) << "the display gets its line end";
}

TEST_F(AskLineTest, BreakPlacesTheCursorAtTheEndAndDiscardsTypeAhead) {
  keys_.Type("12");
  keys_.Press(kLeft);
  keys_.Press(kLeft);
  // Character 3, Ctrl-C, is the break. The two Lefts before it left the cursor on the "1" at
  // column 8, and the keys queued after it are dropped with the type-ahead.
  keys_.Press(CharacterKey(3));
  keys_.Type("9\r");
  EXPECT_EQ(AskRaising("Count"), kBreakPiece);
  EXPECT_EQ(Row(1), "Count? 12");
  EXPECT_EQ(screen_->cursor(), At(1, 10)) << "\"*Break*\" goes right after the answer";
  EXPECT_EQ(keys_.discards, 1);
  EXPECT_FALSE(keys_.KeyWaiting());
  keys_.Type("34");
  keys_.Press(Key{KeyName::kBreak, 0});
  EXPECT_EQ(AskRaising("Count"), kBreakPiece) << "Ctrl-Break";
}

TEST_F(AskLineTest, BreakWithBothStreamsRedirectedLeavesOnlyThePrompt) {
  Start(false, false);
  keys_.Type("12\x03");
  EXPECT_EQ(AskRaising("Count"), kBreakPiece);
  // The "12" is absent because a redirected answer is written when it is taken, not as it is
  // typed.
  EXPECT_EQ(Written(), "Count? ");
}

TEST_F(AskLineTest, RedirectedInputEndingInsideAnAnswerRaises62) {
  Start(false, true);
  keys_.Type("12");
  EXPECT_EQ(AskRaising("Count"), (ErrorKey{kErrorGroup, kInputPastEndOfFile}));
  EXPECT_EQ(Row(1), "Count? 12");
  EXPECT_EQ(screen_->cursor(), At(1, 10));
}

TEST_F(AskLineTest, GroupPassing255IsRefusedWholeWithOneBell) {
  BurstKeys keys(display_, *screen_);
  LineInput input(*output_, *screen_, keys, LineInputPolicy::For(true, true));
  keys.Burst(Typed(Text(250, 'x')));
  // 250 and 6 make 256, one more than an answer holds, so none of the six is entered, though five
  // would have fitted.
  keys.Burst(Typed("yyyyyy"));
  // Five bring the answer to exactly 255, which is accepted without a bell.
  keys.Burst(Typed("zzzzz"));
  keys.Burst({kEnter});
  Text value;
  input.AskLine("P", value);
  EXPECT_EQ(value, Text(250, 'x') + "zzzzz");
  EXPECT_EQ(Bells(), 1);
}

TEST_F(AskLineTest, RedirectedInputIsPlacedInGroupsOf16) {
  Start(false, false);
  // 15 groups of 16 take 240 x; the next group, 10 x and 6 y, would pass 255 and is refused whole.
  EXPECT_EQ(AskText("P", Text(250, 'x') + "yyyyyy\r"), Text(240, 'x'));
  // The bell stands before the answer because it is written at once, the answer only when Enter
  // takes it.
  EXPECT_EQ(Written(), "P? \x07" + Text(240, 'x') + "\r\n");
}

TEST_F(AskLineTest, KeyLabelRowShowsAndHidesOnTheBottomRow) {
  // Puts the prompt at column 2, so "QP? a" ends at column 5 and the cursor belongs at column 6.
  screen_->PutScreenText("Q");
  // Character 20, Ctrl-T, switches the label row on, and the one typed for the second question
  // switches it off. The row outlasts the question that ended in an error.
  keys_.Type("a\x14");
  keys_.Press(Key{KeyName::kEndOfInput, 0});
  EXPECT_TRUE(AskRaising("P").has_value());
  // Ten labels of 8 columns fill the 80 of the row. Row drops the blanks at the end, so the
  // comparison below pads them back.
  std::string labels;
  for (int n = 1; n <= 10; ++n) {
    std::string label = std::to_string(n);
    labels += label + std::string(8 - label.size(), ' ');
  }
  EXPECT_EQ(Row(25) + std::string(80 - Row(25).size(), ' '), labels);
  EXPECT_EQ(screen_->CellAt(25, 1).colour, screen_->text_colour());
  EXPECT_EQ(screen_->cursor(), At(1, 6)) << "the cursor stays";
  keys_.Type("\x14\r");
  Text value;
  input_->AskLine("R", value);
  EXPECT_EQ(Row(25), "");
  // Row shows blanks and empty cells alike, so this check tells that the cell was emptied and not
  // overwritten with a blank.
  EXPECT_EQ(screen_->CellAt(25, 1).glyph, 0);
}

}  // namespace
