// End-to-end runs of the program on redirected standard streams under a frozen clock: every byte of standard
// output, the pick file and the exit code against expectations built from the dialogue's rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "reference/expected_output.h"
#include "support/program_run.h"

namespace {

using e2e::kNoon;
constexpr char kEndOfInput[] = "Input past end of file";

std::string PickFileOf(const ProgramRun& run) { return ReadFile(run.directory + "/lotto.tmp"); }
bool PickFileLeft(const ProgramRun& run) { return FileExists(run.directory + "/lotto.tmp"); }

// Runs the program and removes the directories of its runs at the end of each test.
class RedirectedRun : public testing::Test {
 protected:
  // Runs the program with a printer port that names nothing, so that no case can reach a real printer.
  ProgramRun RunProgram(const std::string& input, const std::string& frozen_time = kNoon,
                        const std::string& directory = "") {
    RunOptions options;
    options.frozen_time = frozen_time;
    options.directory = directory;
    options.environment["NUMORA_LPT1"] = "/nonexistent/numora-lp";
    ProgramRun run = RunWithInput(input, options);
    directories_.push_back(run.directory);
    return run;
  }

  void TearDown() override {
    for (const std::string& directory : directories_) std::filesystem::remove_all(directory);
  }

 private:
  std::vector<std::string> directories_;
};

// A pick run that shows everything it offers.
PassAnswers ShowAll(const std::string& count, int sets, const std::string& next = "n") {
  return {.count = count, .sets = sets, .review = "Y", .review_shown = true, .stats = "Y", .stats_shown = true,
          .six = "Y", .six_shown = true, .next = next};
}

struct Scenario {
  const char* name;
  RunScript script;
  const char* frozen_time = kNoon;
};

const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> scenarios = {
      {"normal run", {.passes = {ShowAll("3", 3)}}},
      {"several pick runs, tallies restart, no second reseed",
       {.passes = {ShowAll("2", 2, "x"), ShowAll("3", 3, ""), ShowAll("1", 1, "N")}}},
      {"first pick run without sets, the next one reseeds", {.passes = {ShowAll("0", 0, "x"), ShowAll("2", 2)}}},
      {"count 0", {.passes = {ShowAll("0", 0)}}},
      {"count 2.5 gives two sets", {.passes = {ShowAll("2.5", 2)}}},
      {"count -1", {.passes = {ShowAll("-1", 0)}}},
      {"count 0.9", {.passes = {ShowAll("0.9", 0)}}},
      {"empty count", {.passes = {ShowAll("", 0)}}},
      {"hexadecimal count", {.passes = {ShowAll("&H3", 3)}}},
      {"octal count", {.passes = {ShowAll("&O4", 4)}}},
      {"hexadecimal count of all ones is -1", {.passes = {ShowAll("&HFFFF", 0)}}},
      {"exponent letter without digits", {.passes = {ShowAll("1E", 1)}}},
      {"count with a type mark", {.passes = {ShowAll("3%", 3)}}},
      {"count with blanks inside", {.passes = {ShowAll(" 1 2 ", 12)}}},
      {"five sets, one pause", {.passes = {ShowAll("5", 5)}}},
      {"six sets, pause, then the sixth", {.passes = {ShowAll("6", 6)}}},
      {"ten sets, two pauses with answers",
       {.passes = {{.count = "10", .sets = 10, .review = "Y", .review_shown = true, .pauses = {"7", " "}}}}},
      {"everything declined", {.passes = {{.count = "3", .sets = 3}}}},
      {"printer answers other than Y", {.passes = {{.count = "2", .sets = 2, .printer = "yes", .next = "x"},
                                                  {.count = "1", .sets = 1, .printer = "", .next = "n"}}}},
      {"answers with blanks",
       {.manual = "  N  ",
        .passes = {{.count = "2", .sets = 2, .review = "  Y  ", .review_shown = true, .stats = " y",
                    .stats_shown = true, .six = "Y ", .six_shown = true, .next = " n "}}}},
      {"answers that are neither Y nor N",
       {.passes = {{.count = "1", .sets = 1, .review = "yes", .stats = "YES", .six = "Yy", .next = "no"},
                   {.count = "1", .sets = 1, .review = "y", .review_shown = true, .next = "N"}}}},
      {"two items asked again",
       {.passes = {{.count = "1",
                    .sets = 1,
                    .six = "Y",
                    .six_shown = true,
                    .continue_rejected = {{"n, n", ""}, {"N,", ""}},
                    .next = "N"}}}},
      {"quoted answers",
       {.manual = "\"Y, N\"",
        .passes = {{.count = "1", .sets = 1, .review = "\"Y\"", .review_shown = true, .stats = "\"Y \"",
                    .next = "\" n\""},
                   {.count = "1", .sets = 1, .stats = "  \"y\"  ", .stats_shown = true, .next = "\"n"}}}},
      {"conversion errors asked again",
       {.passes = {{.count_rejected = {{"abc", ""}, {"1E39", "Overflow"}, {"40000%", "Type mismatch"},
                                       {"5.5%", "Type mismatch"}, {"12 abc", ""}, {"5,6", ""}},
                    .count = "1E0",
                    .sets = 1,
                    .review = "Y",
                    .review_shown = true}}}},
      {"counts past 9999 and 32767 in the table",
       {.passes = {{.count = "300000", .sets = 300000, .stats = "Y", .stats_shown = true, .six = "Y",
                    .six_shown = true}}}},
      {"clock late in the day", {.passes = {ShowAll("3", 3)}}, "2026-01-01 23:59:59"},
      {"clock at midnight", {.passes = {ShowAll("2", 2)}}, "2026-01-01 00:00:00"},
      {"clock in the morning, several pick runs", {.passes = {ShowAll("2", 2, ""), ShowAll("2", 2)}},
       "2026-06-30 09:06:01"},
  };
  return scenarios;
}

TEST_F(RedirectedRun, ScenariosGiveTheExpectedBytes) {
  for (const Scenario& scenario : Scenarios()) {
    SCOPED_TRACE(scenario.name);
    ExpectedRun expected = BuildExpectedRun(scenario.script, HundredthsOfDay(scenario.frozen_time));
    ProgramRun run = RunProgram(InputOf(expected.answers, "\r"), scenario.frozen_time);
    EXPECT_EQ(run.output, expected.output);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.signal, 0);
    EXPECT_FALSE(PickFileLeft(run));
  }
}

TEST_F(RedirectedRun, LineEndsOfEveryKindEndAnswers) {
  RunScript script = {.passes = {ShowAll("6", 6, "x"), ShowAll("2", 2)}};
  script.passes[0].count_rejected = {{"abc", ""}, {"1E39", "Overflow"}};
  script.passes[1].continue_rejected = {{"n, n", ""}};
  ExpectedRun expected = BuildExpectedRun(script, HundredthsOfDay(kNoon));
  for (const char* line_end : {"\r", "\r\n", "\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(line_end)));
    ProgramRun run = RunProgram(InputOf(expected.answers, line_end));
    EXPECT_EQ(run.output, expected.output);
    EXPECT_EQ(run.exit_code, 0);
  }
}

TEST_F(RedirectedRun, LineFeedNotAfterCarriageReturnEndsAnEmptyAnswer) {
  // "\r\n\n": the first line feed belongs to the carriage return, the second ends the empty pause answer.
  const RunScript script = {.passes = {ShowAll("5", 5)}};
  ExpectedRun expected = BuildExpectedRun(script, HundredthsOfDay(kNoon));
  std::string input = "N\r\n5\r\nN\r\nY\r\n\nY\r\nY\r\nn\r\n";
  ProgramRun run = RunProgram(input);
  EXPECT_EQ(run.output, expected.output);
  EXPECT_EQ(run.exit_code, 0);
}

// Keys of redirected input at the manual question; shown is the answer text written when it ends and
// rung the bells written before it.
struct EditCase {
  const char* name;
  std::string typed;
  std::string shown;
  std::string rung = "";
};

TEST_F(RedirectedRun, EditingKeysShapeTheAnswerWrittenOnce) {
  const std::vector<EditCase> cases = {
      {"cursor moved inside before Enter", "ab\x1d\x1d", "ab"},
      {"backspace", "abc\x08", "ab"},
      {"backspace at the start deletes the first", "abc\x0b\x08", "bc"},
      {"escape erases", "abc\x1bxy", "xy"},
      {"tab stops from the answer start", "a\tb", "a" + std::string(7, ' ') + "b"},
      {"right at the end adds a blank", "ab\x1c", "ab "},
      {"overwrite after left", "ac\x1d" "b", "ab"},
      {"insert after ins", "ac\x1d\x12" "b", "abc"},
      {"ctrl-e deletes to the end", "abcd\x1d\x1d\x05", "ab"},
      {"control codes entered as characters", "a\x01\x1a", "a\x01\x1a"},
      {"byte 253 entered", "a\xfd", "a\xfd"},
      {"byte 0 ignored", std::string("a\0b", 3), "ab"},
      {"ctrl-g rings", "a\x07" "b", "ab", "\x07"},
      {"255 characters fit", std::string(255, 'x'), std::string(255, 'x')},
      {"a group passing 255 is refused whole", std::string(256, 'x'), std::string(240, 'x'), "\x07"},
      {"every passing group rings", std::string(300, 'x'), std::string(252, 'x'), "\x07\x07\x07"},
      {"backspace after a refused group", std::string(256, 'x') + "\x08", std::string(239, 'x'), "\x07"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectedRun expected = BuildExpectedRun({.manual = "?", .passes = {{.next = "n"}}}, HundredthsOfDay(kNoon));
    std::string start = Asked(kManualPrompt) + "?\r\n";
    std::string output = Asked(kManualPrompt) + c.rung + c.shown + "\r\n" + expected.output.substr(start.size());
    expected.answers[0] = c.typed;
    ProgramRun run = RunProgram(InputOf(expected.answers, "\r"));
    EXPECT_EQ(run.output, output);
    EXPECT_EQ(run.exit_code, 0);
  }
}

// The sets drawn at noon by the first pick run with sets.
std::vector<PickSet> NoonSets(int count) {
  ReferenceGenerator generator;
  Tally tally{};
  std::vector<PickSet> sets;
  for (int k = 0; k < count; ++k) sets.push_back(generator.DrawSet(ClockWord(HundredthsOfDay(kNoon)), tally));
  return sets;
}

// The output of a first pick run up to its printer answer.
std::string UpToPrinterAnswer(const std::string& count) {
  return Answered(kManualPrompt, "N") + BannerBytes() + Answered(kCountPrompt, count) +
         Answered(kPrinterPrompt, "N");
}

// Input that ends inside an answer, or breaks it: the report, exit status 1 (130 after the break), the pick
// file left as far as it was written (an old one replaced), or, when the pick run had not yet opened it, the old one untouched.
struct EndCase {
  const char* name;
  std::string input;
  std::string waiting;  // the output up to the question that meets the end of the input
  int sets_written;     // -1 when the pick file was not opened
  std::string report = FatalReportBytes(kEndOfInput);
};

TEST_F(RedirectedRun, InputCutShortEndsTheRunAndKeepsThePickFile) {
  std::string first_page = ReviewBytes(NoonSets(5), {});
  first_page.resize(first_page.size() - 2);  // the pause is still waiting for its answer
  const std::vector<EndCase> cases = {
      {"no input at all", "", Asked(kManualPrompt), -1},
      {"a partial first answer is dropped", "Y", Asked(kManualPrompt), -1},
      {"at the count question", "N\r", Answered(kManualPrompt, "N") + BannerBytes() + Asked(kCountPrompt), -1},
      {"at the review question", "N\r3\rN\r", UpToPrinterAnswer("3") + Asked(kReviewPrompt), 3},
      {"partial review answer dropped", "N\r3\rN\rY", UpToPrinterAnswer("3") + Asked(kReviewPrompt), 3},
      {"at a review pause", "N\n6\nN\nY\n", UpToPrinterAnswer("6") + Answered(kReviewPrompt, "Y") + first_page, 6},
      {"break at the count question", "N\r12\x03", Answered(kManualPrompt, "N") + BannerBytes() + Asked(kCountPrompt),
       -1, "*Break*"},
      {"break at the review question", "N\r2\rN\rY\x03", UpToPrinterAnswer("2") + Asked(kReviewPrompt), 2, "*Break*"},
  };
  const std::string old_contents = std::string(700, 'o') + "\r\n";
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string directory = MakeTemporaryDirectory();
    std::ofstream(directory + "/lotto.tmp", std::ios::binary) << old_contents;
    ProgramRun run = RunProgram(c.input, kNoon, directory);
    EXPECT_EQ(MaskPlace(run.output), c.waiting + c.report);
    EXPECT_EQ(run.exit_code, c.report == "*Break*" ? 130 : 1);
    EXPECT_EQ(PickFileOf(run), c.sets_written < 0 ? old_contents : PickFileBytes(NoonSets(c.sets_written)));
  }
}

}  // namespace
