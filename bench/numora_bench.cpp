// Measures the program against its targets: the time to make 1,000,000 sets into the pick file next to
// the time of writing the same bytes with plain 512-byte writes, the peak memory of that run, and the
// time from start to the first prompt.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the program in dir with input on standard input and output to /dev/null; gives its peak memory
// in KiB.
long RunProgram(const std::string& binary, const std::string& dir, const std::string& input) {
  int in[2];
  if (pipe(in) != 0) std::exit(1);
  pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    dup2(in[0], 0);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(in[0]);
    close(in[1]);
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  if (write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) std::exit(1);
  close(in[1]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  return usage.ru_maxrss;
}

// Writes size bytes to path in 512-byte writes.
void PlainWrites(const std::string& path, long size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char> block(512, 'x');
  for (long done = 0; done < size; done += 512) {
    size_t n = static_cast<size_t>(std::min<long>(512, size - done));
    if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) std::exit(1);
  }
  close(fd);
}

// The time from the start of the program to the first byte of its first prompt.
double FirstPromptSeconds(const std::string& binary, const std::string& dir) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) std::exit(1);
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

}  // namespace

int main(int argc, char** argv) {
  std::string binary = argc > 1 ? argv[1] : NUMORA_BINARY;
  long sets = argc > 2 ? std::atol(argv[2]) : 1000000;
  char dir_template[] = "/tmp/numora-bench-XXXXXX";
  std::string dir = mkdtemp(dir_template);
  std::string pick_file = dir + "/lotto.tmp";

  // The input ends at the review question: the run stops there with the pick file left in place.
  // Each side runs kRounds times, in turn, and the fastest run of each counts.
  constexpr int kRounds = 5;
  std::string plain_file = dir + "/plain.tmp";
  double program_seconds = 1e9;
  double plain_seconds = 1e9;
  long peak_kib = 0;
  long bytes = 0;
  for (int round = 0; round < kRounds; ++round) {
    Clock::time_point start = Clock::now();
    peak_kib = std::max(peak_kib, RunProgram(binary, dir, "N\n" + std::to_string(sets) + "\nN\n"));
    program_seconds = std::min(program_seconds, SecondsSince(start));
    struct stat info {};
    if (stat(pick_file.c_str(), &info) != 0) {
      std::fprintf(stderr, "no pick file was left in %s\n", dir.c_str());
      return 1;
    }
    bytes = info.st_size;
    start = Clock::now();
    PlainWrites(plain_file, bytes);
    plain_seconds = std::min(plain_seconds, SecondsSince(start));
  }

  double first_prompt = FirstPromptSeconds(binary, dir);
  unlink(pick_file.c_str());
  unlink(plain_file.c_str());
  rmdir(dir.c_str());

  std::printf("sets                      %ld (%ld bytes in the pick file)\n", sets, bytes);
  std::printf("program, whole run        %.3f s (fastest of %d)\n", program_seconds, kRounds);
  std::printf("plain 512-byte writes     %.3f s (fastest of %d)\n", plain_seconds, kRounds);
  std::printf("ratio                     %.2f (target: at most 2)\n", program_seconds / plain_seconds);
  std::printf("peak memory               %.2f MB (target: under 4 MB)\n", peak_kib / 1024.0);
  std::printf("first prompt after start  %.2f ms (target: under 10 ms)\n", first_prompt * 1000);
  return 0;
}
