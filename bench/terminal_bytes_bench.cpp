// Measures what the program sends to a terminal: the bytes of a whole scripted run on an 80 by 25
// pseudo-terminal, the bytes after the last answer (on the alternate screen the last screen is not drawn,
// as it is never seen; the Linux console, which has no alternate screen, still gets it), and the bytes and
// the writes that one typed character costs.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Terminal {
  int master = -1;
  pid_t child = -1;
};

Terminal Start(const std::string& binary, const std::string& dir, const char* term) {
  winsize size{25, 80, 0, 0};
  Terminal terminal;
  terminal.child = forkpty(&terminal.master, nullptr, nullptr, &size);
  if (terminal.child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TERM", term, 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return terminal;
}

// Reads what the program sends until it has been quiet for quiet_ms; gives the bytes and the number of
// separate reads, each of which is one or more of the program's writes.
struct Received {
  size_t bytes = 0;
  int reads = 0;
  std::string text;
};

Received Drain(const Terminal& terminal, int quiet_ms) {
  Received received;
  char buffer[65536];
  pollfd ready{terminal.master, POLLIN, 0};
  while (poll(&ready, 1, quiet_ms) > 0) {
    ssize_t n = read(terminal.master, buffer, sizeof buffer);
    if (n <= 0) break;
    received.bytes += static_cast<size_t>(n);
    received.reads += 1;
    received.text.append(buffer, static_cast<size_t>(n));
  }
  return received;
}

void Type(const Terminal& terminal, const std::string& keys) {
  if (write(terminal.master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::exit(1);
}

// What one scripted run sent.
struct ScriptedRun {
  size_t total = 0;
  size_t after_last_answer = 0;
  size_t typed_bytes = 0;
  int typed_reads = 0;
  bool ended_well = false;
};

ScriptedRun RunScript(const std::string& binary, const char* term) {
  char dir_template[] = "/tmp/numora-bench-XXXXXX";
  std::string dir = mkdtemp(dir_template);
  Terminal terminal = Start(binary, dir, term);
  ScriptedRun run;
  run.total = Drain(terminal, 300).bytes;
  const char* script[] = {"N\r", "12\r", "N\r", "Y\r", "\r", "\r", "Y\r", "Y\r"};
  for (const char* answer : script) {
    Type(terminal, answer);
    run.total += Drain(terminal, 200).bytes;
  }
  // One character typed at the end of an answer, then ten more one at a time.
  for (int i = 0; i < 10; ++i) {
    Type(terminal, "x");
    Received received = Drain(terminal, 100);
    run.typed_bytes += received.bytes;
    run.typed_reads += received.reads;
  }
  run.total += run.typed_bytes;
  Type(terminal, "\x1b");
  run.total += Drain(terminal, 200).bytes;
  Type(terminal, "N\r");
  run.after_last_answer = Drain(terminal, 300).bytes;
  run.total += run.after_last_answer;
  int status = 0;
  waitpid(terminal.child, &status, 0);
  close(terminal.master);
  rmdir(dir.c_str());
  run.ended_well = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary = argc > 1 ? argv[1] : NUMORA_BINARY;
  ScriptedRun xterm = RunScript(binary, "xterm-256color");
  ScriptedRun console = RunScript(binary, "linux");

  std::printf("whole scripted run        %zu bytes to the terminal (TERM=xterm-256color)\n", xterm.total);
  std::printf("after the last answer     %zu bytes: the end alone, the last screen is never seen\n",
              xterm.after_last_answer);
  std::printf("  on the Linux console    %zu bytes: the last screen and the end (TERM=linux, no alternate "
              "screen)\n", console.after_last_answer);
  std::printf("one typed character       %.1f bytes, %.1f reads (target: at most one write)\n",
              xterm.typed_bytes / 10.0, xterm.typed_reads / 10.0);
  return xterm.ended_well && console.ended_well ? 0 : 1;
}
