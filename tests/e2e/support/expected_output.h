// Expected bytes of a run on redirected streams (standard output and the pick file), built from the rules of
// the dialogue, and a small reference of the random generator the expected sets are drawn from.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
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

// What stands for the two hexadecimal groups of a report's place once MaskPlace has checked them.
inline constexpr char kPlaceMask[] = "XXXX:XXXX";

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
  uint32_t state_ = 0x050000;
  std::optional<uint16_t> installed_;
};

// The 16-bit word a reseed installs for the time of day given in hundredths of a second since midnight.
uint16_t ClockWord(int hundredths_of_day);

// Hundredths since midnight of a frozen time written "YYYY-MM-DD hh:mm:ss".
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

// The tally table from its heading to the open last row (the line end that closes it is not included).
std::string TallyTableBytes(const Tally& tally);

// The six most-drawn numbers in ascending order, each as an integer text (zeros when nothing was drawn).
std::string SixNumbersText(const Tally& tally);

// The empty line, the heading and the six numbers, left open for the continue question.
std::string SixBytes(const Tally& tally);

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
