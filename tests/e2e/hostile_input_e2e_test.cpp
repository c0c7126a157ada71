// End-to-end runs of the program on hostile input: megabytes of random bytes, every byte value at every
// question, lines of a million characters, millions of sets, and broken escape sequences typed on a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "reference/expected_output.h"
#include "support/fault_setup.h"
#include "support/program_run.h"
#include "support/pty_dialogue.h"
#include "support/pty_session.h"

namespace faults {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr char kPortThatNamesNothing[] = "/nonexistent/numora-lp";
constexpr char kReportPlace[] = " in module KEMBRIX  at address ";
// The exit statuses after an error report and after the break.
constexpr int kAfterReport = 1;
constexpr int kAfterBreak = 130;

// Runs the program in directories of its own, with a printer port that names nothing.
class Hostile : public RunDirectories {
 protected:
  // Runs the program in a fresh directory on the input (through a pipe, or from a file when from_file).
  Outcome Run(const std::string& input, bool from_file = false, milliseconds limit = seconds(60)) {
    LaunchOptions options;
    options.directory = Directory();
    options.environment = {{"NUMORA_LPT1", kPortThatNamesNothing}};
    if (from_file) {
      options.input = InputKind::kFile;
      options.input_file = options.directory + "/.answers";
      std::ofstream(options.input_file, std::ios::binary) << input;
    }
    ProgramProcess program(options);
    if (!from_file) {
      program.Send(input);
      program.CloseInput();
    }
    return OutcomeOf(program, limit);
  }
};

bool EndsWith(const std::string& text, const std::string& end) { return text.ends_with(end); }

// The normal end: the continue question answered with n or N, and no report anywhere.
bool EndedNormally(const Outcome& outcome) {
  return outcome.output.find(kReportPlace) == std::string::npos &&
         (EndsWith(outcome.output, Answered(kContinuePrompt, "N")) ||
          EndsWith(outcome.output, Answered(kContinuePrompt, "n")));
}

TEST_F(Hostile, TenMegabytesOfRandomBytesEndTheProgram) {
  struct RandomCase {
    const char* name;
    bool keep_break_byte;  // byte 3 breaks the answer at once; without it the input runs on much longer
  };
  const RandomCase kCases[] = {{"every byte value", true}, {"every byte value but the break", false}};
  for (const RandomCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::mt19937 generator(20260101);
    std::string input(10 * 1024 * 1024, '\0');
    for (char& byte : input) {
      byte = static_cast<char>(generator() & 0xFF);
      if (!c.keep_break_byte && byte == '\x03') byte = 'x';
    }
    Outcome outcome = Run(input, true, seconds(120));
    ASSERT_TRUE(outcome.exited) << "still running";
    EXPECT_EQ(outcome.signal, 0);
    bool reported = EndsWith(outcome.output, FatalReportBytes("Input past end of file")) ||
                    EndsWith(outcome.output, FatalReportBytes("Device unavailable"));
    bool broken = c.keep_break_byte && EndsWith(outcome.output, "*Break*");
    EXPECT_TRUE(EndedNormally(outcome) || reported || broken)
        << "ends with: "
        << testing::PrintToString(outcome.output.substr(outcome.output.size() -
                                                        std::min<size_t>(outcome.output.size(), 300)));
    EXPECT_EQ(outcome.exit_code, reported ? kAfterReport : broken ? kAfterBreak : 0);
  }
}

// A question reached by the answers before it: what the script's expected output shows up to its prompt.
struct Question {
  const char* name;
  const char* prompt;
  RunScript script;  // declines everything; the question is one of its answers
  size_t answer;     // the index of the question's answer in the script's answers
  bool prints_on_yes = false;  // Y or y sends to the printer, whose port names nothing here
};

// What a single byte typed as a whole answer does, as standard output shows it after the prompt.
std::string EchoOf(uint8_t byte, bool& bell) {
  bell = byte == 7 || byte == 12 || byte == 30 || byte == 31;
  if (byte == 9) return std::string(8, ' ');  // a tab places blanks up to the next stop
  if (byte == 28) return " ";                 // Right at the end of the answer enters a blank
  bool entered = byte >= 32 || byte == 1 || byte == 4 || (byte >= 15 && byte <= 17) || byte == 19 ||
                 (byte >= 22 && byte <= 26);
  return entered ? std::string(1, static_cast<char>(byte)) : "";
}

// Answers that end the program from wherever they are met: "0" is a count and a pause answer, "N" ends the
// continue question, and either declines every other question; a count question refusing "N" takes the "0".
std::string AnswersToEnd() {
  std::string answers;
  for (int i = 0; i < 8; ++i) answers += "0\rN\r";
  return answers;
}

// One byte typed as the whole answer to one question, and what the run gave.
struct ByteRun {
  const Question* question;
  uint8_t byte;
  std::string before;  // the expected output up to the question's prompt
  std::string input;
  Outcome outcome;
};

// The runs of every byte at the question: the answers that reach it, the byte, Enter, answers to the end.
void AddByteRuns(const Question& question, std::vector<ByteRun>& runs) {
  ExpectedRun expected = BuildExpectedRun(question.script, HundredthsOfDay(kNoon));
  std::string asked = Asked(question.prompt);
  std::string before = expected.output.substr(0, expected.output.find(asked) + asked.size());
  std::string reach;
  for (size_t i = 0; i < question.answer; ++i) reach += expected.answers[i] + "\r";
  for (int byte = 0; byte < 256; ++byte) {
    runs.push_back({&question, static_cast<uint8_t>(byte), before,
                    reach + static_cast<char>(byte) + "\r" + AnswersToEnd(), {}});
  }
}

// The byte shows as the key table says, and the run ends as the answer makes it end.
void CheckByteRun(const ByteRun& run) {
  const Outcome& outcome = run.outcome;
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.signal, 0);
  if (!outcome.output.starts_with(run.before)) {
    ADD_FAILURE() << "the question was not reached: " << testing::PrintToString(outcome.output);
    return;
  }
  std::string after = outcome.output.substr(run.before.size());
  if (run.byte == 3) {
    EXPECT_EQ(after, "*Break*");
    EXPECT_EQ(outcome.exit_code, kAfterBreak);
    return;
  }
  bool bell = false;
  std::string echo = EchoOf(run.byte, bell);
  EXPECT_TRUE(after.starts_with((bell ? "\x07" : "") + echo + "\r\n")) << testing::PrintToString(after);
  if (run.question->prints_on_yes && (run.byte == 'Y' || run.byte == 'y')) {
    EXPECT_EQ(after, echo + "\r\n" + FatalReportBytes("Device unavailable"));
    EXPECT_EQ(outcome.exit_code, kAfterReport);
    return;
  }
  EXPECT_TRUE(EndedNormally(outcome)) << testing::PrintToString(after);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_FALSE(outcome.pick_file_left);
}

TEST_F(Hostile, EveryByteAtEveryQuestionGivesASensibleAnswer) {
  const PassAnswers kDeclined = {.count = "2", .sets = 2};
  const PassAnswers kPaused = {.count = "5", .sets = 5, .review = "Y", .review_shown = true};
  const Question kQuestions[] = {
      {"manual", kManualPrompt, {.passes = {kDeclined}}, 0, true},
      {"count", kCountPrompt, {.passes = {kDeclined}}, 1},
      {"printer", kPrinterPrompt, {.passes = {kDeclined}}, 2, true},
      {"review", kReviewPrompt, {.passes = {kDeclined}}, 3},
      {"pause", kPausePrompt, {.passes = {kPaused}}, 4},
      {"stats", kStatsPrompt, {.passes = {kDeclined}}, 4},
      {"six", kSixPrompt, {.passes = {kDeclined}}, 5},
      {"continue", kContinuePrompt, {.passes = {kDeclined}}, 6},
  };
  std::vector<ByteRun> runs;
  for (const Question& question : kQuestions) AddByteRuns(question, runs);
  // Runs in parallel: each run is a process of its own in a directory of its own.
  std::atomic<size_t> next = 0;
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < std::max(2u, std::min(8u, std::thread::hardware_concurrency())); ++w) {
    workers.emplace_back([&] {
      for (size_t i = next++; i < runs.size(); i = next++) runs[i].outcome = Run(runs[i].input);
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (const ByteRun& run : runs) {
    SCOPED_TRACE(std::string(run.question->name) + " question, byte " + std::to_string(run.byte));
    CheckByteRun(run);
  }
}

// The bells and the characters kept when a line arrives all at once: groups of 16 are placed while the
// answer stays within 255 characters; every group that would pass it is refused with one bell.
std::string TypedInGroups(const std::string& line, std::string& kept) {
  std::string bells;
  kept.clear();
  for (size_t at = 0; at < line.size(); at += 16) {
    std::string group = line.substr(at, 16);
    if (kept.size() + group.size() <= 255) {
      kept += group;
    } else {
      bells += '\x07';
    }
  }
  return bells;
}

TEST_F(Hostile, LinesOfAMillionCharactersKeepTheirFirst240AndRingForTheRest) {
  struct LongCase {
    const char* name;
    RunScript script;  // with the kept part of the line as the answer that the long line replaces
    size_t answer;
    const char* prompt;
    char filler;
  };
  const std::string x240(240, 'x');
  const std::string nines240(240, '9');
  const LongCase kCases[] = {
      {"manual question", {.manual = x240, .passes = {{}}}, 0, kManualPrompt, 'x'},
      {"count question: 240 nines overflow",
       {.passes = {{.count_rejected = {{nines240, "Overflow"}}, .count = "1", .sets = 1}}}, 1, kCountPrompt, '9'},
      {"continue question", {.passes = {{.next = x240}, {.next = "n"}}}, 6, kContinuePrompt, 'x'},
  };
  for (const LongCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ExpectedRun expected = BuildExpectedRun(c.script, HundredthsOfDay(kNoon));
    std::string line(1000000, c.filler);
    std::string kept;
    std::string bells = TypedInGroups(line, kept);
    ASSERT_EQ(bells.size(), 62485u);
    ASSERT_EQ(expected.answers.at(c.answer), kept);
    expected.answers[c.answer] = line;
    std::string answered = Answered(c.prompt, kept);
    size_t at = expected.output.find(answered);
    ASSERT_NE(at, std::string::npos);
    std::string output = expected.output.substr(0, at) + Asked(c.prompt) + bells + kept + "\r\n" +
                         expected.output.substr(at + answered.size());
    Outcome outcome = Run(InputOf(expected.answers, "\r"), true);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_TRUE(outcome.output == output) << "output of " << outcome.output.size() << " bytes, expected "
                                          << output.size();
  }
}

// Runs the program with sets sets asked for and standard input ending at the review question, so that the pick
// file stays; gives the peak resident memory in kB.
long PeakMemoryOfSets(int sets, const std::string& directory, std::string& output) {
  LaunchOptions options;
  options.directory = directory;
  // A sanitizer build would keep freed memory in quarantine and show it as resident.
  options.environment = {{"NUMORA_LPT1", kPortThatNamesNothing},
                         {"ASAN_OPTIONS", "verify_asan_link_order=0:quarantine_size_mb=0"}};
  ProgramProcess program(options);
  program.Send("N\r" + std::to_string(sets) + "\rN\r");
  program.CloseInput();
  EXPECT_TRUE(program.WaitForExit(seconds(180))) << "still running";
  EXPECT_EQ(program.exit_code(), kAfterReport) << "the input ends at the review question";
  output = MaskPlace(program.output());
  return program.peak_rss_kb();
}

// The peak memory of many sets against that of a thousand: the run may grow by a few megabytes, far less than
// the pick file it writes, so the sets are written through and not held. (Ten million sets in a release build,
// fewer in the sanitizer build, where the program runs many times slower.)
TEST_F(Hostile, ManySetsAreWrittenThroughInBoundedMemory) {
  constexpr int kSets = NUMORA_MANY_SETS;
  constexpr long kGrowthAllowedKb = 8 * 1024;
  std::string few_output, output;
  long few_sets_memory = PeakMemoryOfSets(1000, Directory(), few_output);
  std::string directory = Directory();
  long memory = PeakMemoryOfSets(kSets, directory, output);
  EXPECT_EQ(output, UpToPrinterAnswer(std::to_string(kSets)) + Asked(kReviewPrompt) +
                        FatalReportBytes("Input past end of file"));
  EXPECT_LT(memory, 64 * 1024) << "peak resident memory in kB";
  EXPECT_LT(memory, few_sets_memory + kGrowthAllowedKb)
      << "kB for " << kSets << " sets against " << few_sets_memory << " kB for a thousand";
  EXPECT_GT(static_cast<long>(std::filesystem::file_size(directory + "/lotto.tmp")), 2 * kGrowthAllowedKb * 1024)
      << "the pick file is not much larger than the growth allowed, so the bound shows nothing";

  std::ifstream file(directory + "/lotto.tmp", std::ios::binary);
  ASSERT_TRUE(file.is_open());
  ReferenceGenerator generator;
  Tally tally{};
  const uint16_t word = ClockWord(HundredthsOfDay(kNoon));
  std::string expected, read;
  for (int k = 1; k <= kSets; ++k) {
    expected = "\r\n" + SetLine(generator.DrawSet(word, tally)) + "\r\n";
    read.resize(expected.size());
    file.read(read.data(), static_cast<std::streamsize>(read.size()));
    ASSERT_EQ(read, expected) << "set " << k;
  }
  EXPECT_EQ(file.get(), std::char_traits<char>::eof()) << "bytes after the last set";
}

namespace terminal {

// Escape sequences that a terminal or a user could send and the key table does not know. Some leave typed
// characters behind (ESC and a letter is Alt with that letter, and what follows is typed text).
struct SequenceCase {
  const char* name;
  std::string bytes;
};

TEST(HostileTerminal, BrokenEscapeSequencesLeaveTheAnswerAndTheScreenWhole) {
  const SequenceCase kCases[] = {
      {"CSI cut short", "\x1b["},
      {"CSI with parameters cut short", "\x1b[1;5"},
      {"SS3 cut short", "\x1bO"},
      {"unknown key number", "\x1b[99~"},
      {"unknown final byte", "\x1b[5;3X"},
      {"private mode sequence", "\x1b[?1049h"},
      {"intermediate byte", "\x1b[ q"},
      {"bracketed paste marks", "\x1b[200~\x1b[201~"},
      {"mouse report", "\x1b[M !!"},
      {"SGR mouse report", "\x1b[<0;10;5M"},
      {"focus report", "\x1b[I"},
      {"OSC without its end", "\x1b]0;title"},
      {"DCS without its end", "\x1bPq#0;2;0;0;0"},
      {"endless parameters", "\x1b[" + std::string(100000, '1')},
      {"endless separators", "\x1b[" + std::string(100000, ';')},
      {"a thousand Escs", std::string(1000, '\x1b')},
      {"Esc before a cursor key", "\x1b\x1b[A"},
      {"UTF-8 cut short", "\xc3"},
      {"bytes that are no UTF-8", "\xff\xfe\xc0\xaf\x9b"},
  };
  for (const SequenceCase& c : kCases) {
    SCOPED_TRACE(c.name);
    e2e::PtySession session;
    ASSERT_NO_FATAL_FAILURE(e2e::StartAtCountQuestion(session));
    session.Send(c.bytes);
    session.Settle(milliseconds(300));
    ASSERT_FALSE(session.Exited()) << session.Dump();
    // Whatever the decoder made of the bytes stays inside the answer: nothing lands anywhere else.
    EXPECT_TRUE(session.RowText(8).starts_with(e2e::Asked(e2e::kCountPrompt))) << session.Dump();
    for (int row = 9; row <= 25; ++row) EXPECT_EQ(session.RowText(row), "") << "row " << row << session.Dump();
    session.Send("\x15" "3\r");  // Ctrl-U clears whatever the sequence left in the answer
    EXPECT_TRUE(session.WaitForRow(9, e2e::Asked(e2e::kPrinterPrompt))) << session.Dump();
    EXPECT_EQ(session.RowText(8), e2e::Asked(e2e::kCountPrompt, "3")) << session.Dump();
    EXPECT_EQ(session.RowText(1), kNameLine) << session.Dump();
    EXPECT_EQ(session.RowText(6), e2e::Trimmed(kDescriptionLine1)) << session.Dump();
    EXPECT_EQ(session.RowText(7), e2e::Trimmed(kDescriptionLine2)) << session.Dump();
  }
}

}  // namespace terminal
}  // namespace
}  // namespace faults
