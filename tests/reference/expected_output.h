// The tests' one reference of what the program shows and writes: the random generator and the sets it draws,
// the texts, the set line, the tally table, the most-drawn six and the bytes of whole runs on redirected
// streams. Written from the rules alone; it shares no code with the program.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using PickSet = std::array<int, 6>;
using Tally = std::array<long, 55>;  // counts of numbers 1 to 54; entry 0 unused

// The prompts, as the program shows them before its "? ".
inline constexpr char kManualPrompt[] = " Do you need a copy of the Manual printed out Y or N ";
inline constexpr char kCountPrompt[] = " How many quick pick numbers do you want ";
inline constexpr char kPrinterPrompt[] = " Do you want a print out of theses on numbers to printer Y or N";
inline constexpr char kReviewPrompt[] = " Do you want to see the numbers Y or N ";
inline constexpr char kPausePrompt[] = " Press Enter to Continue ";
inline constexpr char kStatsPrompt[] = " Do you want to see the stats on the numbers Y or N ";
inline constexpr char kSixPrompt[] = " Do you want to see the 6 most picked numbers Y or N ";
inline constexpr char kContinuePrompt[] = " Do you want to Continue Y or N ";

// The program's name and the two description lines of the banner, as printed (line ends not included).
inline constexpr char kNameLine[] = " PROGRAM NAME: NUMORA v1.02";
inline constexpr char kDescriptionLine1[] = " DISCRIPTION: Made for Illinois lotto. That has 6 numbers from 1 to 54 ";
inline constexpr char kDescriptionLine2[] = " will also work for state that has 6 numbers from 1 to 54 ";

// The heading of the tally table, as printed from column 7 (line end not included).
inline constexpr char kTallyHeading[] = " Here are the stats on each number 1 to 54 ";

// The line that asks for a key after a report.
inline constexpr char kHitAnyKey[] = "Hit any key to return to system";

// The heading of the most-drawn six, as printed (line end not included).
inline constexpr char kSixHeading[] = " The 6 Most picked numbers from this run ";

// The printer's ready question before the manual is printed.
inline constexpr char kReadyPrompt[] = " Make sure your printer is ready and paper align. Press Enter to Continue:";

// What stands for the two hexadecimal groups of a report's place once MaskPlace has checked them.
inline constexpr char kPlaceMask[] = "XXXX:XXXX";

// The generator's 24-bit congruential step: state := (state * multiplier + increment) mod 2 to the 24th.
inline constexpr uint32_t kRandomMultiplier = 16598013;
inline constexpr uint32_t kRandomIncrement = 12820163;
inline constexpr uint32_t kRandomStates = 1u << 24;
inline constexpr uint32_t kRandomStartingState = 0x050000;

// The state whose successor is target, so that a test can make a generator land on any state.
uint32_t StateBefore(uint32_t target);

// One set of six distinct numbers from a source of numbers 1 to 54: a number equal to one already in the set
// is drawn again. Every draw, repeats included, is counted in the tally when one is given.
PickSet DrawSetFrom(const std::function<int()>& draw_number, Tally* tally = nullptr);

// The generator: a 24-bit congruential state, reseeded from the clock word before a set only when that word
// differs from the one installed last (the first set always reseeds).
class ReferenceGenerator {
 public:
  // Draws one set of six distinct numbers, counting every draw (repeats included) in the tally.
  PickSet DrawSet(uint16_t clock_word, Tally& tally);

  // Advances the state once and gives the number 1 to 54 it stands for.
  int DrawNumber();

  uint32_t state() const { return state_; }

 private:
  uint32_t state_ = kRandomStartingState;
  std::optional<uint16_t> installed_;
};

// The 16-bit word a reseed installs for the time of day given in hundredths of a second since midnight.
uint16_t ClockWord(int hundredths_of_day);

// The 16-bit word a reseed installs for a real: the two upper 16-bit words of its 8-byte pattern XORed.
uint16_t ReseedWord(double x);

// The sets of a first pick run under a clock that stands at the given time, with the tally of its draws.
struct PickRunDraws {
  std::vector<PickSet> sets;
  Tally tally{};
};
PickRunDraws DrawPickRun(int sets, int hundredths_of_day);

// Hundredths since midnight of a frozen time written "YYYY-MM-DD hh:mm:ss", with or without a fraction of a
// second (".375").
int HundredthsOfDay(const std::string& frozen_time);

// A signed number as a print statement shows it: sign position, digits, one blank.
std::string IntegerText(long value);

// A prompt with its "? " and the typed answer with the line end that ends it.
std::string Answered(const std::string& prompt, const std::string& typed);

// A prompt with its "? ", waiting for an answer.
std::string Asked(const std::string& prompt);

// The lines shown after an answer that did not convert; message is empty for a plain failure.
std::string RedoLines(const std::string& message);

// The program's name and the two description lines that open every pick run.
std::string BannerBytes();

// The set line " Lotto Quick pick : " with the six numbers, without its line end.
std::string SetLine(const PickSet& set);

// The pick file of a pick run: an empty line and the set line for each set.
std::string PickFileBytes(const std::vector<PickSet>& sets);

// The review of the pick file: its lines, with a pause after every tenth (pause answers taken in order,
// Enter alone when they run out).
std::string ReviewBytes(const std::vector<PickSet>& sets, const std::vector<std::string>& pause_answers);

// One pair of the tally table: a blank, the number in four columns, two blanks, the count in four, a blank.
std::string TallyPair(int number, long count);

// The lines of the tally table: heading, rule and the eleven rows of pairs (line ends not included).
std::vector<std::string> TallyTableLines(const Tally& tally);

// The tally table from its heading to the open last row (the line end that closes it is not included).
std::string TallyTableBytes(const Tally& tally);

// The six most-drawn numbers in ascending order: the highest counts, the lowest number first among equal
// counts, never a number with no draws (zeros stand in where fewer than six were drawn).
std::array<int, 6> SixNumbers(const Tally& tally);

// The six most-drawn numbers in ascending order, each as an integer text (zeros when nothing was drawn).
std::string SixNumbersText(const Tally& tally);

// The empty line, the heading and the six numbers, left open for the continue question.
std::string SixBytes(const Tally& tally);

// The printed manual: 62 lines, each with its line end, then the form feed with its own.
std::string PrintedManualBytes();

// The report of a run-time error on standard output, with kPlaceMask for its place.
std::string FatalReportBytes(const std::string& message);

// The output with the place of each report checked (four upper-case hexadecimal digits, ":", four) and
// replaced by kPlaceMask; a place that does not have that form is left as it is.
std::string MaskPlace(const std::string& output);

// An answer that the program refuses and asks again; message is empty for a plain failure.
struct Rejected {
  std::string typed;
  std::string message;
};

// The answers of one pick run, with what each means to the program.
struct PassAnswers {
  std::vector<Rejected> count_rejected{};
  std::string count = "0";
  int sets = 0;  // the number of sets the count answer asks for
  std::string printer = "N";
  std::string review = "N";
  bool review_shown = false;
  std::vector<std::string> pauses{};  // answers to the review pauses, Enter alone when they run out
  std::string stats = "N";
  bool stats_shown = false;
  std::string six = "N";
  bool six_shown = false;
  std::vector<Rejected> continue_rejected{};
  std::string next = "n";  // the continue answer; the last pass's one ends the program
};

// A whole run: the manual answer (never "Y"/"y" here) and the pick runs in order.
struct RunScript {
  std::string manual = "N";
  std::vector<PassAnswers> passes{};
};

// What a run is expected to produce.
struct ExpectedRun {
  std::vector<std::string> answers;  // every typed answer, in the order asked
  std::string output;                // standard output
};

// Builds the expected run of a script under a clock frozen at the given hundredths of the day.
ExpectedRun BuildExpectedRun(const RunScript& script, int hundredths_of_day);

// Standard input for the answers, each followed by the line end.
std::string InputOf(const std::vector<std::string>& answers, const std::string& line_end);
