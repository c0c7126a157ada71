// The tests' reference of the program's output: the generator, the layouts and the dialogue of redirected runs,
// built from their rules.
#include "reference/expected_output.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdlib>

namespace {

// Builds, byte by byte, the text a redirected run should print, together with the typed answers
// that drive it. BuildExpectedRun makes one generator and one clock word, asks the manual
// question, then has AddPass append each pick run to the same ExpectedRun. Within a pass the sets
// are drawn before the review, and the tally of those draws feeds both the table and the six. The
// generator's state and its last installed word carry over from pass to pass, so passes must be
// built in script order. The formatting functions keep no state and can be called on their own.
constexpr char kLineEnd[] = "\r\n";

// A number in a formatted field of four digit positions, growing behind a "%" when it does not fit.
std::string FieldOfFour(long value) {
  std::string digits = std::to_string(std::labs(value));
  std::string sign = value < 0 ? "-" : "";
  size_t width = digits.size() + sign.size();
  // The sign counts towards the width, so 9999 and -999 just fit while -1000 becomes "%-1000".
  // Returning here also keeps the unsigned 4 - width below from wrapping.
  if (width > 4) return "%" + sign + digits;
  return std::string(4 - width, ' ') + sign + digits;
}

// Whether the text is four upper-case hexadecimal digits, ":", and four more.
bool IsPlace(const std::string& text) {
  // The exact length is checked first, so text[4] exists and a place cut off by the end of the
  // output is refused.
  if (text.size() != 9 || text[4] != ':') return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == 4) continue;
    char c = text[i];
    // The cast matters because isdigit is undefined for negative char values. Lower-case a to f
    // are refused.
    if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'A' || c > 'F')) return false;
  }
  return true;
}

// A line of the manual's box: the text between "*  " and a closing "*" in column 75.
std::string BoxLine(const std::string& text) { return "*  " + text + std::string(75 - 4 - text.size(), ' ') + "*"; }

// The sets of one pick run, drawn in order, with their tally.
std::vector<PickSet> DrawPass(ReferenceGenerator& generator, uint16_t word, int sets, Tally& tally) {
  std::vector<PickSet> drawn;
  // The same word is passed for each set, so at most the first set of the pass reseeds and the
  // others continue the sequence.
  for (int k = 0; k < sets; ++k) drawn.push_back(generator.DrawSet(word, tally));
  return drawn;
}

// Asks a question: the refused answers with their redo lines, then the accepted one.
void AddQuestion(ExpectedRun& run, const std::string& prompt, const std::vector<Rejected>& rejected,
                 const std::string& accepted) {
  for (const Rejected& r : rejected) {
    // A refused answer is still typed input, so it is recorded too; otherwise the answers and the
    // output would fall out of step.
    run.answers.push_back(r.typed);
    run.output += Answered(prompt, r.typed) + RedoLines(r.message);
  }
  run.answers.push_back(accepted);
  run.output += Answered(prompt, accepted);
}

// The answers given at the review pauses of a pick run with so many sets.
std::vector<std::string> PauseAnswers(const PassAnswers& pass) {
  std::vector<std::string> answers;
  // Each set takes two review lines and a pause follows every tenth line: 4 sets give 8 lines and
  // no pause, 5 give one, 12 give 24 lines and two. This must agree with the line counting in
  // ReviewBytes.
  int pauses = pass.review_shown ? (2 * pass.sets) / 10 : 0;
  for (int i = 0; i < pauses; ++i) answers.push_back(i < static_cast<int>(pass.pauses.size()) ? pass.pauses[i] : "");
  return answers;
}

// Adds one pick run: banner, questions, review, tally table, the six and the continue question.
void AddPass(ExpectedRun& run, const PassAnswers& pass, ReferenceGenerator& generator, uint16_t word) {
  // The tally starts at zero for each pass, unlike the generator, which the caller keeps.
  Tally tally{};
  run.output += BannerBytes();
  AddQuestion(run, kCountPrompt, pass.count_rejected, pass.count);
  AddQuestion(run, kPrinterPrompt, {}, pass.printer);
  // The draws happen even if no review, table or six is shown, because they advance the state that
  // the next pass starts from. The number of sets comes from pass.sets, not from the text in
  // pass.count, so a script must keep the two in agreement.
  std::vector<PickSet> sets = DrawPass(generator, word, pass.sets, tally);
  AddQuestion(run, kReviewPrompt, {}, pass.review);
  if (pass.review_shown) {
    std::vector<std::string> pauses = PauseAnswers(pass);
    run.output += ReviewBytes(sets, pauses);
    // The pause answers go in after the review answer and before the stats answer, the order in
    // which the prompts appear.
    run.answers.insert(run.answers.end(), pauses.begin(), pauses.end());
  }
  run.output += std::string(6, ' ');
  AddQuestion(run, kStatsPrompt, {}, pass.stats);
  if (pass.stats_shown) run.output += TallyTableBytes(tally);
  // Ends the open last row of the table; when the table is not shown, it leaves an empty line
  // instead.
  run.output += kLineEnd;
  AddQuestion(run, kSixPrompt, {}, pass.six);
  if (pass.six_shown) run.output += SixBytes(tally);
  AddQuestion(run, kContinuePrompt, pass.continue_rejected, pass.next);
}

}  // namespace

uint32_t StateBefore(uint32_t target) {
  uint32_t inverse = 1;  // Newton's step doubles the correct low bits of the odd multiplier's inverse
  // The starting value 1 is right in its lowest bit, since the multiplier is odd. Five steps give
  // 2, 4, 8, 16 and 32 correct bits, more than the 24 needed. Unsigned wrap-around does the
  // arithmetic modulo 2 to the 32nd.
  for (int i = 0; i < 5; ++i) inverse *= 2 - kRandomMultiplier * inverse;
  // The subtraction wraps when target is below the increment. That does no harm, as 2 to the 24th
  // divides 2 to the 32nd and the mask keeps just the low 24 bits.
  return ((target - kRandomIncrement) * inverse) & (kRandomStates - 1);
}

PickSet DrawSetFrom(const std::function<int()>& draw_number, Tally* tally) {
  PickSet set{};
  // Only a new number advances placed, so the loop ends after six distinct ones; a source that
  // cannot supply six would keep it running forever.
  for (int placed = 0; placed < 6;) {
    int number = draw_number();
    // Counted before the repeat check, so rejected draws count too. The number is used directly as
    // an index and must lie within the tally's 55 entries.
    if (tally != nullptr) ++(*tally)[number];
    // The search covers only the filled places, so the zeros still in the rest of the array are
    // not taken for drawn numbers.
    if (std::find(set.begin(), set.begin() + placed, number) == set.begin() + placed) set[placed++] = number;
  }
  return set;
}

PickSet ReferenceGenerator::DrawSet(uint16_t clock_word, Tally& tally) {
  // An empty installed_ is distinct from word 0, so a first set at midnight still reseeds.
  if (!installed_ || *installed_ != clock_word) {
    // The reseed replaces the upper 16 bits and keeps the low byte: 050000 with word 58F5 becomes
    // 58F500. A later reseed keeps whatever low byte the draws have left.
    state_ = (state_ & 0xFF) | (static_cast<uint32_t>(clock_word) << 8);
    installed_ = clock_word;
  }
  return DrawSetFrom([this] { return DrawNumber(); }, &tally);
}

int ReferenceGenerator::DrawNumber() {
  // The product can need 48 bits, so it is formed in 64 before the remainder is taken.
  state_ = static_cast<uint32_t>((uint64_t{state_} * kRandomMultiplier + kRandomIncrement) % kRandomStates);
  // Scales the 24-bit state to 0 to 53 and adds 1: state 0 gives 1, and FFFFFF gives 54.
  return static_cast<int>((uint64_t{state_} * 54u) >> 24) + 1;
}

uint16_t ReseedWord(double x) {
  uint64_t bits = std::bit_cast<uint64_t>(x);
  return static_cast<uint16_t>(((bits >> 32) & 0xFFFF) ^ (bits >> 48));
}

uint16_t ClockWord(int hundredths_of_day) {
  // The time is rounded to single precision before it is widened again, so the word comes from the
  // rounded value and not from the exact hundredths.
  float seconds = static_cast<float>(static_cast<long double>(hundredths_of_day) / 100.0L);
  return ReseedWord(static_cast<double>(seconds));
}

PickRunDraws DrawPickRun(int sets, int hundredths_of_day) {
  PickRunDraws run;
  ReferenceGenerator generator;
  uint16_t word = ClockWord(hundredths_of_day);
  // The count must not be negative, as the cast would turn it into a huge size.
  run.sets.reserve(static_cast<size_t>(sets));
  for (int k = 0; k < sets; ++k) run.sets.push_back(generator.DrawSet(word, run.tally));
  return run;
}

int HundredthsOfDay(const std::string& frozen_time) {
  // With no blank in the text, find gives npos and adding 1 wraps to 0, so a bare "hh:mm:ss" is
  // read as well.
  std::string clock = frozen_time.substr(frozen_time.find(' ') + 1);
  int hours = std::stoi(clock.substr(0, 2));
  int minutes = std::stoi(clock.substr(3, 2));
  int seconds = std::stoi(clock.substr(6, 2));
  // A fraction of a second ("12:00:00.375") counts by its whole hundredths.
  int hundredths = 0;
  // The added zeros make a single digit count as tenths: "9" becomes "900" and gives 90. Further
  // digits are cut, not rounded.
  if (clock.size() > 9 && clock[8] == '.') hundredths = std::stoi((clock.substr(9) + "00").substr(0, 2));
  return ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths;
}

// Built by appending: g++ 12 at -O3 reports a false overlapping copy (-Wrestrict) for a C string put
// in front of a temporary std::string.
std::string IntegerText(long value) {
  std::string text(1, value < 0 ? '-' : ' ');
  text += std::to_string(std::labs(value));
  text += ' ';
  return text;
}

std::string Answered(const std::string& prompt, const std::string& typed) {
  return Asked(prompt) + typed + kLineEnd;
}

std::string Asked(const std::string& prompt) { return prompt + "? "; }

std::string RedoLines(const std::string& message) {
  // Answered has already ended the line of the typed answer, so this line end shows as an empty
  // line.
  std::string lines = kLineEnd;
  if (!message.empty()) lines += message + kLineEnd;
  return lines + "Redo from start" + kLineEnd;
}

std::string BannerBytes() {
  return std::string(kNameLine) + kLineEnd + kDescriptionLine1 + kLineEnd + kDescriptionLine2 + kLineEnd;
}

std::string SetLine(const PickSet& set) {
  // The blank after the colon and the sign position of the first number together put two blanks
  // before a positive number.
  std::string line = " Lotto Quick pick : ";
  for (int number : set) line += IntegerText(number);
  return line;
}

std::string PickFileBytes(const std::vector<PickSet>& sets) {
  std::string bytes;
  for (const PickSet& set : sets) bytes += kLineEnd + SetLine(set) + kLineEnd;
  return bytes;
}

std::string ReviewBytes(const std::vector<PickSet>& sets, const std::vector<std::string>& pause_answers) {
  std::string bytes;
  size_t shown = 0;
  size_t pauses = 0;
  for (const PickSet& set : sets) {
    for (const std::string& line : {std::string(), SetLine(set)}) {
      bytes += line + kLineEnd;
      // The count runs on across sets. With two lines to a set, the tenth line is the set line of
      // the fifth set, so a pause never separates a set from its empty line.
      if (++shown % 10 != 0) continue;
      std::string answer = pauses < pause_answers.size() ? pause_answers[pauses] : "";
      ++pauses;
      bytes += kLineEnd + Answered(kPausePrompt, answer);
    }
  }
  return bytes;
}

std::string TallyPair(int number, long count) {
  std::string pair(1, ' ');
  // A pair whose count fits is 12 characters wide, so a full row of five spans the 60 characters
  // of the rule above it.
  pair += FieldOfFour(number);
  pair += "  ";
  pair += FieldOfFour(count);
  pair += ' ';
  return pair;
}

std::vector<std::string> TallyTableLines(const Tally& tally) {
  std::vector<std::string> lines = {std::string(6, ' ') + kTallyHeading,
                                    std::string(6, ' ') + std::string(60, '=')};
  for (int number = 1; number <= 54; ++number) {
    // Rows open at 1, 6, 11 and so on up to 51, which leaves four pairs in the last one. The row
    // must be pushed before the pair is added, or number 1 would land on the rule line.
    if ((number - 1) % 5 == 0) lines.push_back(std::string(4, ' '));
    lines.back() += TallyPair(number, tally[number]);
  }
  return lines;
}

std::string TallyTableBytes(const Tally& tally) {
  std::string bytes;
  for (const std::string& line : TallyTableLines(tally)) bytes += (bytes.empty() ? "" : kLineEnd) + line;
  return bytes;
}

std::array<int, 6> SixNumbers(const Tally& tally) {
  std::vector<int> drawn;
  for (int number = 1; number <= 54; ++number) {
    if (tally[number] > 0) drawn.push_back(number);
  }
  // The list is in ascending order and the sort is stable, so equal counts keep the lower number
  // first.
  std::stable_sort(drawn.begin(), drawn.end(), [&](int a, int b) { return tally[a] > tally[b]; });
  // Cuts a longer list to six and fills a shorter one with zeros, so the copy below always finds
  // six entries.
  drawn.resize(6, 0);
  std::array<int, 6> six{};
  std::copy(drawn.begin(), drawn.begin() + 6, six.begin());
  std::sort(six.begin(), six.end());
  return six;
}

std::string SixNumbersText(const Tally& tally) {
  std::string text;
  for (int number : SixNumbers(tally)) text += IntegerText(number);
  return text;
}

std::string SixBytes(const Tally& tally) {
  return std::string(kLineEnd) + kSixHeading + kLineEnd + SixNumbersText(tally);
}

std::string FatalReportBytes(const std::string& message) {
  return kLineEnd + message + " in module KEMBRIX  at address " + kPlaceMask + kLineEnd;
}

std::string MaskPlace(const std::string& output) {
  const std::string marker = " at address ";
  std::string masked = output;
  // The replacement is as long as the place it covers, so positions stay valid while the search
  // moves on.
  for (size_t at = masked.find(marker); at != std::string::npos; at = masked.find(marker, at + 1)) {
    size_t place = at + marker.size();
    // When the marker ends the output, place equals the length and substr gives an empty string,
    // which IsPlace refuses. The mask itself is not hexadecimal, so text already masked passes
    // through unchanged.
    if (IsPlace(masked.substr(place, 9))) masked.replace(place, 9, kPlaceMask);
  }
  return masked;
}

ExpectedRun BuildExpectedRun(const RunScript& script, int hundredths_of_day) {
  ExpectedRun run;
  // One generator serves the whole run: under the frozen clock only the first set drawn reseeds,
  // and later passes continue its sequence.
  ReferenceGenerator generator;
  uint16_t word = ClockWord(hundredths_of_day);
  AddQuestion(run, kManualPrompt, {}, script.manual);
  for (const PassAnswers& pass : script.passes) AddPass(run, pass, generator, word);
  return run;
}

std::string InputOf(const std::vector<std::string>& answers, const std::string& line_end) {
  std::string input;
  for (const std::string& answer : answers) input += answer + line_end;
  return input;
}

// The manual's question and heading lines are the prompts and headings of the dialogue themselves.
std::string PrintedManualBytes() {
  // These 42 lines and the 20 empty ones added below make up the 62 lines before the form feed.
  // The prompts stand here without the "? " that Asked would add.
  const std::vector<std::string> lines = {
      std::string(75, '*'),
      BoxLine("PROGRAM NAME: NUMORA v1.02"),
      BoxLine("DISCRIPTION: Made for Illinois lotto. That has 6 numbers from 1 to 54"),
      BoxLine("will also work for state that has 6 numbers from 1 to 54"),
      std::string(75, '*'),
      " Manual for Numora v1.02",
      " This program is really easily to use. This program is design",
      " to help you picking your winning numbers easier than ever before",
      " The questions you will be asked are to help find out what you want.",
      " The first question you will be asked is:",
      " How many quick pick numbers do you want ?",
      " Put how many sets of 6 numbers do want ?  If you answer 3 ",
      " You will get a printout like ie: ",
      "",
      " Lotto Quick Pick : 34  17  38  32  28  49",
      " Lotto Quick Pick : 34  12  39  15  35  49",
      " Lotto Quick Pick : 9   38  44  10  23  21",
      "",
      " If you want a hard copy print out of this you will be ask this:",
      kPrinterPrompt,
      "",
      " If you don't have a printer or want a printout of this just answer N for No",
      "",
      " If you want to display the numbers to the screen answer this question Y for Yes",
      "",
      kReviewPrompt,
      "",
      " This question is for tracking how often each number hits ",
      " This is a really nice feature for tracking hot and cold numbers",
      " If your really interested in finding out what numbers hit more than often",
      " You can use this for picking your numbers to play on.",
      "",
      kStatsPrompt,
      kTallyHeading,
      std::string(60, '='),
      " After you have looked at thoses stats the 6 hot numbers will display",
      " You may notice sometimes there is 7 or 8 numbers that can be the hotest",
      " This will only take 6, If you want more numbers than look at the ",
      " Stats for the next numbers you would want.",
      kSixPrompt,
      "",
      kSixHeading,
  };
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  for (int i = 0; i < 20; ++i) bytes += "\r\n";
  return bytes + "\x0c\r\n";
}
