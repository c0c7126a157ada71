// Measures the program against its targets: the wall time of making 1,000,000 and 10,000,000 sets into
// the pick file next to `dd bs=512` of the same bytes and next to the floor program (the same system
// calls for the pick file, nothing computed), in paired runs; the instructions per set counted by
// callgrind; the peak memory of a run; and the time from start to the first prompt, of the static build
// too where it is built (-DNUMORA_STATIC=ON).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPairedRounds = 5;
constexpr long kCountedSets = 100000;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "numora_bench: %s\n", what.c_str());
  std::exit(1);
}

// What a child run left: its exit status and its peak memory in KiB.
struct ChildRun {
  int status = 0;
  long peak_kib = 0;
};

// Runs argv in dir with input on standard input; standard output goes to /dev/null, standard error to
// stderr_path when given (else /dev/null).
ChildRun Run(const std::vector<std::string>& argv, const std::string& dir, const std::string& input,
             const std::string& stderr_path = "/dev/null") {
  int in[2];
  if (pipe(in) != 0) Fail("pipe");
  pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    dup2(in[0], 0);
    int null = open("/dev/null", O_WRONLY);
    int error = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 1);
    dup2(error, 2);
    close(in[0]);
    close(in[1]);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  if (!input.empty() && write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    Fail("writing the program's input");
  }
  close(in[1]);
  ChildRun run;
  rusage usage{};
  if (wait4(child, &run.status, 0, &usage) != child) Fail("wait4");
  run.peak_kib = usage.ru_maxrss;
  return run;
}

bool ExitedWithZero(const ChildRun& run) { return WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0; }

long FileSize(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// The input that makes the sets and stops at the review question, leaving the pick file in place.
std::string SetsInput(long sets) { return "N\n" + std::to_string(sets) + "\nN\n"; }

// Fastest and median of a list of times.
struct Times {
  std::vector<double> seconds;
  double Fastest() const { return *std::min_element(seconds.begin(), seconds.end()); }
  double Median() const {
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    size_t middle = sorted.size() / 2;
    return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  }
};

struct Paths {
  std::string program;
  std::string floor;
  std::string dir;
};

// One size: kPairedRounds rounds, each running the program (and deleting its pick file), dd of the same
// bytes (and deleting its copy) and the floor program, one right after the other.
void MeasureSets(const Paths& paths, long sets, long& peak_kib) {
  const std::string pick_file = paths.dir + "/lotto.tmp";
  const std::string source = paths.dir + "/source.tmp";
  const std::string copy = paths.dir + "/copy.tmp";
  const std::string floor_file = paths.dir + "/floor.tmp";

  // A first run gives the size, and the bytes dd reads (kept in the page cache).
  ChildRun first = Run({paths.program}, paths.dir, SetsInput(sets));
  long bytes = FileSize(pick_file);
  if (!ExitedWithZero(first) || bytes < 0) Fail("the program left no pick file in " + paths.dir);
  if (rename(pick_file.c_str(), source.c_str()) != 0) Fail("rename");

  Times program, dd, floor;
  for (int round = 0; round < kPairedRounds; ++round) {
    Clock::time_point start = Clock::now();
    ChildRun run = Run({paths.program}, paths.dir, SetsInput(sets));
    if (unlink(pick_file.c_str()) != 0) Fail("the program left no pick file");
    program.seconds.push_back(SecondsSince(start));
    peak_kib = std::max(peak_kib, run.peak_kib);
    if (!ExitedWithZero(run)) Fail("the program failed");

    start = Clock::now();
    run = Run({"dd", "if=" + source, "of=" + copy, "bs=512", "status=none"}, paths.dir, "");
    if (unlink(copy.c_str()) != 0) Fail("dd left no copy");
    dd.seconds.push_back(SecondsSince(start));
    if (!ExitedWithZero(run)) Fail("dd failed");

    start = Clock::now();
    run = Run({paths.floor, floor_file, std::to_string(bytes)}, paths.dir, "");
    floor.seconds.push_back(SecondsSince(start));
    if (!ExitedWithZero(run)) Fail("the floor program failed");
  }
  unlink(source.c_str());

  std::printf("%ld sets (%ld bytes in the pick file), %d paired runs:\n", sets, bytes, kPairedRounds);
  std::printf("  program                 fastest %.3f s   median %.3f s\n", program.Fastest(), program.Median());
  std::printf("  dd bs=512               fastest %.3f s   median %.3f s\n", dd.Fastest(), dd.Median());
  std::printf("  floor program           fastest %.3f s   median %.3f s\n", floor.Fastest(), floor.Median());
  std::printf("  program / dd            fastest %.2f     median %.2f     (target: at most 1.0)\n",
              program.Fastest() / dd.Fastest(), program.Median() / dd.Median());
  std::printf("  program / floor         fastest %.2f     median %.2f     (target: at most 1.15)\n",
              program.Fastest() / floor.Fastest(), program.Median() / floor.Median());
}

// True when a command of that name is on PATH.
bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string list = path != nullptr ? path : "";
  size_t begin = 0;
  while (begin <= list.size()) {
    size_t end = list.find(':', begin);
    if (end == std::string::npos) end = list.size();
    std::string candidate = list.substr(begin, end - begin) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    begin = end + 1;
  }
  return false;
}

// The instructions callgrind counts for a run making sets (its summary line).
std::optional<double> CountedInstructions(const Paths& paths, long sets) {
  const std::string out = paths.dir + "/callgrind.out";
  Run({"valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, paths.program}, paths.dir,
      SetsInput(sets));
  unlink((paths.dir + "/lotto.tmp").c_str());
  std::ifstream file(out);
  std::string line;
  std::optional<double> count;
  while (std::getline(file, line)) {
    if (line.rfind("summary: ", 0) == 0) count = std::atof(line.c_str() + 9);
  }
  unlink(out.c_str());
  return count;
}

// The user-space instructions per set: a run of kCountedSets sets less a run of none, per set.
void MeasureInstructions(const Paths& paths) {
  if (!OnPath("valgrind")) {
    std::printf("instructions per set      not counted: valgrind is not installed (apt-get install valgrind)\n");
    return;
  }
  std::optional<double> with_sets = CountedInstructions(paths, kCountedSets);
  std::optional<double> without = CountedInstructions(paths, 0);
  if (!with_sets || !without) {
    std::printf("instructions per set      not counted: callgrind gave no summary\n");
    return;
  }
  std::printf("instructions per set      %.0f (callgrind, %ld sets less none; target: at most 275)\n",
              (*with_sets - *without) / kCountedSets, kCountedSets);
}

// The time from the start of the program to the first byte of its first prompt.
double FirstPromptSeconds(const std::string& binary, const std::string& dir) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) Fail("pipe");
  Clock::time_point start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  char byte;
  double seconds = read(out[0], &byte, 1) == 1 ? SecondsSince(start) : -1;
  close(in[1]);
  char sink[4096];
  while (read(out[0], sink, sizeof sink) > 0) {
  }
  close(out[0]);
  waitpid(child, nullptr, 0);
  return seconds;
}

// The fastest of kPairedRounds starts of the program to its first prompt.
double FastestFirstPromptSeconds(const std::string& binary, const std::string& dir) {
  std::vector<double> prompts;
  for (int round = 0; round < kPairedRounds; ++round) prompts.push_back(FirstPromptSeconds(binary, dir));
  return *std::min_element(prompts.begin(), prompts.end());
}

}  // namespace

int main(int argc, char** argv) {
  char dir_template[] = "/tmp/numora-bench-XXXXXX";
  if (mkdtemp(dir_template) == nullptr) Fail("mkdtemp");
  // The program is started in the temporary directory: its path must not depend on the current one.
  char* program = realpath(argc > 1 ? argv[1] : NUMORA_BINARY, nullptr);
  if (program == nullptr) Fail("no program at that path");
  Paths paths{program, PICK_FILE_FLOOR_BINARY, dir_template};
  std::free(program);
  std::vector<long> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = {1000000, 10000000};

  long peak_kib = 0;
  for (long sets : sizes) MeasureSets(paths, sets, peak_kib);
  MeasureInstructions(paths);
  const double first_prompt = FastestFirstPromptSeconds(paths.program, paths.dir);
#ifdef NUMORA_STATIC_BINARY
  const double static_first_prompt = FastestFirstPromptSeconds(NUMORA_STATIC_BINARY, paths.dir);
#endif
  rmdir(paths.dir.c_str());

  std::printf("peak memory               %.2f MB (target: under 4 MB)\n", peak_kib / 1024.0);
  std::printf("first prompt after start  %.2f ms (fastest of %d; target: under 10 ms)\n", first_prompt * 1000,
              kPairedRounds);
#ifdef NUMORA_STATIC_BINARY
  std::printf("  of the static build     %.2f ms (fastest of %d; target: under 10 ms)\n", static_first_prompt * 1000,
              kPairedRounds);
#endif
  return 0;
}
