// The Linux printer ports on real devices and real commands: a pseudo-terminal as the printer, paths that
// name no printer, print spooler commands fed through a pipe with their outcome checked, the busy limit
// of every wait, the break during those waits, and LPT1's default print queue.
#include "platform/posix/printer_port.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "common/pseudo_terminal.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// A keyboard of a pipe: the test types bytes into it; byte 3 is the break. Like the program's keys, the
// watch takes what was typed and keeps it.
class PipeKeyboard : public BreakWatch {
 public:
  PipeKeyboard() {
    if (pipe2(ends_, O_CLOEXEC | O_NONBLOCK) != 0) ends_[0] = ends_[1] = -1;
  }
  ~PipeKeyboard() override {
    close(ends_[0]);
    close(ends_[1]);
  }
  void Type(char byte) { EXPECT_EQ(write(ends_[1], &byte, 1), 1); }
  bool Watching() override { return true; }
  int fd() const { return ends_[0]; }
  bool BreakTyped() override {
    char byte;
    while (read(ends_[0], &byte, 1) == 1) typed_ += byte;
    return typed_.find('\x03') != std::string::npos;
  }
  const std::string& typed() const { return typed_; }

 private:
  int ends_[2];
  std::string typed_;
};

// Every byte 0 to 255, in order.
std::string AllBytes() {
  std::string all;
  for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
  return all;
}

// The waits the program gives each call on a printer: the limit from now, the keyboard watched.
struct Waits {
  milliseconds limit{30000};
  BreakWatch* watch = nullptr;
  PrinterWait operator()() const { return PrinterWait{Clock::now() + limit, watch}; }
};

// Writes every byte; false at the first one that is not written.
bool WriteAll(PrinterDevice& device, const std::string& bytes, const Waits& waits = {}) {
  for (unsigned char c : bytes) {
    if (device.WriteByte(c, waits()) != PrinterCondition::kWritten) return false;
  }
  return true;
}

// Writes until a byte is not written (at most limit bytes); that byte's condition.
PrinterCondition WriteUntilRefused(PrinterDevice& device, const Waits& waits, int limit = 1 << 22) {
  PrinterCondition condition = PrinterCondition::kWritten;
  for (int i = 0; i < limit && condition == PrinterCondition::kWritten; ++i) condition = device.WriteByte('x', waits());
  return condition;
}

// Closes the device as the program does: again with a new deadline after each step of progress.
PrinterCondition CloseJob(PrinterDevice& device, const Waits& waits = {}) {
  PrinterCondition condition;
  do {
    condition = device.Close(waits());
  } while (condition == PrinterCondition::kProgress);
  return condition;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// What became of a job: the condition of its first byte that was not written, else of the close.
PrinterCondition JobOutcome(PrinterDevice& device, const std::string& bytes, const Waits& waits = {}) {
  for (unsigned char c : bytes) {
    PrinterCondition condition = device.WriteByte(c, waits());
    if (condition != PrinterCondition::kWritten) return condition;
  }
  return CloseJob(device, waits);
}

// True when no child of the test is left, ended or running.
bool NoChildLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

class PrinterPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/numora-printer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Opens a setting of LPT1 as NUMORA_LPT1 gives it; the calls on it are then given waits_.
  std::unique_ptr<PrinterDevice> Open(const std::string& value, milliseconds limit = milliseconds(30000),
                                      PipeKeyboard* keyboard = nullptr) {
    PrinterSetting setting;
    setting.value = value;
    waits_ = Waits{limit, keyboard};
    return OpenPrinterSetting(setting, keyboard ? keyboard->fd() : -1, cause_);
  }
  // A shell script in the test's directory, made executable; its path.
  std::string Script(const std::string& name, const std::string& body) {
    fs::path path = dir_ / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }

  fs::path dir_;
  std::string cause_;
  Waits waits_;
};

TEST_F(PrinterPortTest, PseudoTerminalPrinterGetsEveryByteUnchanged) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.slave_path().empty());
  auto device = Open(pty.slave_path());
  ASSERT_NE(device, nullptr);

  termios settings{};
  ASSERT_EQ(tcgetattr(pty.master(), &settings), 0);
  EXPECT_EQ(settings.c_oflag & OPOST, 0u);  // no line feed turned into CR LF
  EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);

  const std::string bytes = AllBytes() + "\r\n\x0c\r\n";
  EXPECT_TRUE(WriteAll(*device, bytes));
  EXPECT_EQ(pty.Read(bytes.size()), bytes);
  EXPECT_EQ(CloseJob(*device), PrinterCondition::kWritten);
}

TEST_F(PrinterPortTest, SettingsThatNameNoPrinterAreRefusedWithTheirCause) {
  fs::path regular = dir_ / "regular";
  std::ofstream(regular) << "keep";
  fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int fifo_reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  fs::path lonely_fifo = dir_ / "lonely-fifo";
  ASSERT_EQ(mkfifo(lonely_fifo.c_str(), 0600), 0);
  const std::string missing = (dir_ / "missing").string();

  struct Case { std::string setting; std::string cause; };
  const Case cases[] = {
      {missing, "LPT1 is " + missing + " (NUMORA_LPT1): No such file or directory"},
      {missing + "/lp0", "LPT1 is " + missing + "/lp0 (NUMORA_LPT1): No such file or directory"},
      {regular.string(), "LPT1 is " + regular.string() + " (NUMORA_LPT1): not a printer device (not a character device)"},
      {dir_.string(), "LPT1 is " + dir_.string() + " (NUMORA_LPT1): Is a directory"},
      {fifo.string(), "LPT1 is " + fifo.string() + " (NUMORA_LPT1): not a printer device (not a character device)"},
      {lonely_fifo.string(), "LPT1 is " + lonely_fifo.string() + " (NUMORA_LPT1): No such device or address"},
      {"", "LPT1 is \"\" (NUMORA_LPT1): No such file or directory"},
      {" /dev/null", "LPT1 is  /dev/null (NUMORA_LPT1): No such file or directory"},
      {"|", "LPT1 is | (NUMORA_LPT1): no command after the |"},
      {"|   ", "LPT1 is |    (NUMORA_LPT1): no command after the |"},
      {"|numora-no-such-spooler-command -x",
       "LPT1 is |numora-no-such-spooler-command -x (NUMORA_LPT1): cannot start numora-no-such-spooler-command: "
       "No such file or directory"},
      {"|" + missing, "LPT1 is |" + missing + " (NUMORA_LPT1): cannot start " + missing + ": No such file or directory"},
      {"|" + dir_.string(), "LPT1 is |" + dir_.string() + " (NUMORA_LPT1): cannot start " + dir_.string() +
                                ": Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("setting \"" + c.setting + "\"");
    EXPECT_EQ(Open(c.setting), nullptr);
    EXPECT_EQ(cause_, c.cause);
  }
  EXPECT_EQ(ReadFile(regular), "keep");
  char byte;
  EXPECT_EQ(read(fifo_reader, &byte, 1), 0);
  close(fifo_reader);
  EXPECT_TRUE(NoChildLeft());  // a command that cannot start leaves no process behind
}

TEST_F(PrinterPortTest, NullDeviceIsACharacterDevicePrinter) {
  auto device = Open("/dev/null");
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(WriteAll(*device, AllBytes()));
}

TEST_F(PrinterPortTest, PortsFollowTheirEnvironmentVariables) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.slave_path().empty());
  ASSERT_EQ(setenv("NUMORA_LPT2", pty.slave_path().c_str(), 1), 0);
  ASSERT_EQ(setenv("NUMORA_LPT3", (dir_ / "missing").c_str(), 1), 0);
  LinuxPrinterPlatform platform;
  auto lpt2 = platform.OpenPort(2);
  ASSERT_NE(lpt2, nullptr);
  EXPECT_TRUE(WriteAll(*lpt2, "LPT2"));
  EXPECT_EQ(pty.Read(4), "LPT2");
  EXPECT_EQ(platform.OpenPort(3), nullptr);
  EXPECT_EQ(platform.OpenFailureCause(), "LPT3 is " + (dir_ / "missing").string() + " (NUMORA_LPT3): No such file or directory");
  EXPECT_EQ(platform.OpenPort(0), nullptr);
  EXPECT_EQ(platform.OpenPort(4), nullptr);
  unsetenv("NUMORA_LPT2");
  unsetenv("NUMORA_LPT3");
}

// LPT1 with NUMORA_LPT1 not set and no /dev/lp0: the lp found on PATH, with the text filter's options.
TEST_F(PrinterPortTest, Lpt1WithoutSettingOrDeviceIsTheDefaultPrintQueue) {
  if (access("/dev/lp0", F_OK) == 0) GTEST_SKIP() << "this machine has /dev/lp0, which is then LPT1";
  const char* old_path = getenv("PATH");
  std::string saved_path = old_path != nullptr ? old_path : "";
  unsetenv("NUMORA_LPT1");
  fs::create_directory(dir_ / "bin");
  fs::create_directory(dir_ / "lp-not-here");
  // An lp of the test's own: it keeps its arguments and the job.
  std::ofstream(dir_ / "bin" / "lp") << "#!/bin/sh\necho \"$@\" > " << (dir_ / "arguments").string() << "\ncat > "
                                     << (dir_ / "job").string() << "\n";
  fs::permissions(dir_ / "bin" / "lp", fs::perms::owner_all);
  setenv("PATH", ("::" + (dir_ / "lp-not-here").string() + ":" + (dir_ / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  LinuxPrinterPlatform platform;
  auto lpt1 = platform.OpenPort(1);
  ASSERT_NE(lpt1, nullptr);
  EXPECT_TRUE(lpt1->PrintsAsPages()) << "the text filter makes the pages";
  EXPECT_TRUE(WriteAll(*lpt1, "job\r\n\x0c\r\n"));
  EXPECT_EQ(CloseJob(*lpt1), PrinterCondition::kWritten);
  EXPECT_EQ(ReadFile(dir_ / "arguments"), "-t NUMORA -o cpi=12 -o lpi=8\n");
  EXPECT_EQ(ReadFile(dir_ / "job"), "job\r\n\x0c\r\n");

  setenv("PATH", (dir_ / "lp-not-here").c_str(), 1);
  EXPECT_EQ(platform.OpenPort(1), nullptr);
  EXPECT_EQ(platform.OpenFailureCause(),
            "LPT1 is /dev/lp0 (NUMORA_LPT1 not set): No such file or directory, and there is no lp command on PATH");
  setenv("PATH", saved_path.c_str(), 1);
}

// queue:NAME is the program's own lp for that queue, with the text filter's options, and prints as pages.
TEST_F(PrinterPortTest, NamedQueueIsLpWithTheTextFiltersOptions) {
  const char* old_path = getenv("PATH");
  std::string saved_path = old_path != nullptr ? old_path : "";
  fs::create_directory(dir_ / "bin");
  std::ofstream(dir_ / "bin" / "lp") << "#!/bin/sh\necho \"$@\" > " << (dir_ / "arguments").string() << "\ncat > "
                                     << (dir_ / "job").string() << "\n";
  fs::permissions(dir_ / "bin" / "lp", fs::perms::owner_all);
  setenv("PATH", ((dir_ / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  auto device = Open("queue:office");
  ASSERT_NE(device, nullptr) << cause_;
  EXPECT_TRUE(device->PrintsAsPages()) << "the text filter makes the pages";
  EXPECT_EQ(device->Label(), "LPT1 (lp -t NUMORA -d office -o cpi=12 -o lpi=8)");
  EXPECT_TRUE(WriteAll(*device, "job\r\n\x0c"));
  EXPECT_EQ(CloseJob(*device), PrinterCondition::kWritten);
  EXPECT_EQ(ReadFile(dir_ / "arguments"), "-t NUMORA -d office -o cpi=12 -o lpi=8\n");
  EXPECT_EQ(ReadFile(dir_ / "job"), "job\r\n\x0c");

  EXPECT_EQ(Open("queue:"), nullptr);
  EXPECT_EQ(cause_, "LPT1 is queue: (NUMORA_LPT1): no queue named after queue:");
  setenv("PATH", (dir_ / "lp-not-here").c_str(), 1);
  EXPECT_EQ(Open("queue:office"), nullptr);
  EXPECT_EQ(cause_, "LPT1 is queue:office (NUMORA_LPT1): there is no lp command on PATH");
  setenv("PATH", saved_path.c_str(), 1);
}

TEST_F(PrinterPortTest, CommandsAreFoundOnPathAsTheShellWouldFindThem) {
  fs::create_directories(dir_ / "a" / "tool");  // a directory of that name is passed over
  fs::create_directory(dir_ / "b");
  std::ofstream(dir_ / "b" / "tool") << "not executable";
  fs::create_directory(dir_ / "c");
  std::ofstream(dir_ / "c" / "tool") << "#!/bin/sh\n";
  fs::permissions(dir_ / "c" / "tool", fs::perms::owner_all);
  const char* old_path = getenv("PATH");
  std::string saved_path = old_path != nullptr ? old_path : "";
  setenv("PATH", (":" + (dir_ / "a").string() + ":" + (dir_ / "b").string() + "::" + (dir_ / "c").string()).c_str(), 1);
  EXPECT_EQ(FindCommandOnPath("tool"), (dir_ / "c" / "tool").string());
  EXPECT_EQ(FindCommandOnPath("numora-no-such-tool"), "");
  EXPECT_EQ(FindCommandOnPath("./tool"), "./tool");  // a name with a slash is a path already
  setenv("PATH", saved_path.c_str(), 1);
}

TEST_F(PrinterPortTest, SpoolerGetsTheBytesAsOneJobEndedByTheClose) {
  fs::path job = dir_ / "job";
  auto device = Open("|  dd   of=" + job.string() + "  status=none ");
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(device->PrintsAsPages()) << "a command of the user's own may be a raw queue";
  const std::string bytes = AllBytes() + "\r\n\x0c\r\n";
  EXPECT_TRUE(WriteAll(*device, bytes));
  EXPECT_EQ(CloseJob(*device), PrinterCondition::kWritten);  // closes the pipe and waits for the command
  EXPECT_EQ(ReadFile(job), bytes);
  EXPECT_TRUE(NoChildLeft());
}

// The command's outcome decides whether the job was taken; what it said on its error stream is the cause.
TEST_F(PrinterPortTest, SpoolerOutcomeIsCheckedAtTheClose) {
  const std::string complains = Script("complains", "cat >/dev/null; echo 'lp: no such queue' >&2; exit 3");
  const std::string killed = Script("killed", "cat >/dev/null; echo dying >&2; kill -TERM $$");
  const std::string early = Script("early", "exit 0");
  const std::string stops = Script("stops", "exec 0<&-; echo 'no more' >&2; sleep 0.2; exit 0");
  const std::string quiet_failure = Script("quiet", "cat >/dev/null; exit 1");
  struct Case { std::string command; PrinterCondition close; std::string cause; };
  const Case cases[] = {
      {"cat", PrinterCondition::kWritten, ""},
      {complains + " -d x", PrinterCondition::kOtherFailure,
       "LPT1 (" + complains + " -d x): lp: no such queue\nLPT1 (" + complains + " -d x): the command ended with exit status 3"},
      {killed, PrinterCondition::kOtherFailure,
       "LPT1 (" + killed + "): dying\nLPT1 (" + killed + "): the command was ended by signal 15 (Terminated)"},
      {early, PrinterCondition::kOtherFailure, "LPT1 (" + early + "): the command ended before it took the whole job"},
      {stops, PrinterCondition::kOtherFailure,
       "LPT1 (" + stops + "): no more\nLPT1 (" + stops + "): the command ended before it took the whole job"},
      {quiet_failure, PrinterCondition::kOtherFailure, "LPT1 (" + quiet_failure + "): the command ended with exit status 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto device = Open("|" + c.command);
    ASSERT_NE(device, nullptr);
    if (c.command == early || c.command == stops) std::this_thread::sleep_for(milliseconds(100));  // before the job
    EXPECT_EQ(JobOutcome(*device, "job\r\n\x0c"), c.close);
    EXPECT_EQ(device->FailureCause(), c.cause);
    EXPECT_TRUE(NoChildLeft());
  }
}

TEST_F(PrinterPortTest, SpoolerOutputAndErrorsNeverReachTheProgramsStreams) {
  fs::path captured = dir_ / "captured";
  int capture = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(capture, 0);
  fflush(stdout);
  fflush(stderr);
  int saved_out = dup(STDOUT_FILENO);
  int saved_err = dup(STDERR_FILENO);
  dup2(capture, STDOUT_FILENO);
  dup2(capture, STDERR_FILENO);
  // cat copies its input to its standard output and complains about the missing file on its error stream.
  auto device = Open("|cat - " + (dir_ / "missing").string());
  bool written = device != nullptr && WriteAll(*device, "printed\r\n");
  PrinterCondition closed = device != nullptr ? CloseJob(*device) : PrinterCondition::kWritten;
  dup2(saved_out, STDOUT_FILENO);
  dup2(saved_err, STDERR_FILENO);
  close(saved_out);
  close(saved_err);
  close(capture);
  EXPECT_TRUE(written);
  EXPECT_EQ(ReadFile(captured), "");
  EXPECT_EQ(closed, PrinterCondition::kOtherFailure);
  const std::string label = "LPT1 (cat - " + (dir_ / "missing").string() + "): ";
  EXPECT_EQ(device->FailureCause(), label + "cat: " + (dir_ / "missing").string() + ": No such file or directory\n" +
                                        label + "the command ended with exit status 1");
}

TEST_F(PrinterPortTest, SpoolerErrorMessagesAreKeptAsABoundedTailOfWholeLines) {
  // 2000 numbered lines of 20 characters, far more than the tail keeps, and a control byte on the last.
  const std::string noisy = Script("noisy", "cat >/dev/null; i=0; while [ $i -lt 2000 ]; do "
                                            "printf 'complaint %010d\\n' $i >&2; i=$((i+1)); done; "
                                            "printf 'last \\033[2J line\\r\\n' >&2; exit 2");
  auto device = Open("|" + noisy);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(WriteAll(*device, "job"));
  EXPECT_EQ(CloseJob(*device), PrinterCondition::kOtherFailure);
  std::string cause = device->FailureCause();
  const std::string label = "LPT1 (" + noisy + "): ";
  EXPECT_LT(cause.size(), 4096 + 200 * label.size());
  EXPECT_NE(cause.find(label + "complaint 0000001999\n" + label + "last ?[2J line\n" + label +
                       "the command ended with exit status 2"),
            std::string::npos);
  EXPECT_EQ(cause.find("complaint 0000000000"), std::string::npos);
  std::istringstream lines(cause);
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    EXPECT_EQ(line.rfind(label, 0), 0u);
    if (line.find("complaint") != std::string::npos) {
      EXPECT_EQ(line.size(), label.size() + 20);  // never half a line
    }
  }
}

TEST_F(PrinterPortTest, SpoolerThatEndedEarlyGivesAFailureNotASignal) {
  auto device = Open("|true");
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(WriteUntilRefused(*device, waits_), PrinterCondition::kOtherFailure);  // once the pipe is full
  EXPECT_NE(device->FailureCause().find("LPT1 (true): the command ended before it took the whole job"), std::string::npos);
  device.reset();
  EXPECT_TRUE(NoChildLeft());
}

// A command that takes nothing and does not end: the busy limit on a full pipe and at the close, after
// which it is left running, not killed.
TEST_F(PrinterPortTest, SpoolerWithoutProgressIsNotReadyAndLeftRunning) {
  fs::path pid_file = dir_ / "pid";
  const std::string stalls = Script("stalls", "echo $$ > " + pid_file.string() + "; echo 'waiting for the scheduler' >&2; exec sleep 30");
  for (bool fill_the_pipe : {true, false}) {
    SCOPED_TRACE(fill_the_pipe ? "writing" : "closing");
    auto device = Open("|" + stalls, milliseconds(300));
    ASSERT_NE(device, nullptr);
    Clock::time_point start = Clock::now();
    PrinterCondition condition = fill_the_pipe ? WriteUntilRefused(*device, waits_) : JobOutcome(*device, "job", waits_);
    EXPECT_EQ(condition, PrinterCondition::kDeadline);
    EXPECT_GE(Clock::now() - start, milliseconds(300));
    EXPECT_LT(Clock::now() - start, milliseconds(5000));
    EXPECT_EQ(device->Label(), "LPT1 (" + stalls + ")");
    EXPECT_EQ(device->FailureCause(), "LPT1 (" + stalls + "): waiting for the scheduler\nLPT1 (" + stalls +
                                          "): the command is left running, and its job may not have arrived");
    device.reset();
    pid_t pid = static_cast<pid_t>(std::stol(ReadFile(pid_file)));
    EXPECT_EQ(kill(pid, 0), 0);  // still running
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

// A command that takes its input slowly makes progress: the close waits for it beyond the busy limit.
TEST_F(PrinterPortTest, SpoolerThatTakesTheJobSlowlyIsWaitedFor) {
  fs::path job = dir_ / "job";
  const std::string slow = Script("slow", "i=0; while [ $i -lt 8 ]; do dd bs=1 count=1 status=none >> " + job.string() +
                                              "; sleep 0.1; i=$((i+1)); done");
  auto device = Open("|" + slow, milliseconds(400));
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(WriteAll(*device, "12345678", waits_));
  EXPECT_EQ(CloseJob(*device, waits_), PrinterCondition::kWritten) << device->FailureCause();
  EXPECT_EQ(ReadFile(job), "12345678");
}

// The break typed during any wait on the printer ends the wait at once; other keys do not.
TEST_F(PrinterPortTest, BreakEndsEveryWaitOnThePrinter) {
  PseudoTerminal pty;  // nobody reads the master side, so the line fills up
  fs::path pid_file = dir_ / "pids";
  const std::string stalls = Script("stalls", "echo $$ >> " + pid_file.string() + "; exec sleep 30");
  struct Case { const char* wait; std::string setting; bool close; };
  const Case cases[] = {
      {"busy device", pty.slave_path(), false}, {"full pipe", "|" + stalls, false}, {"close", "|" + stalls, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    PipeKeyboard keyboard;
    auto device = Open(c.setting, milliseconds(20000), &keyboard);
    ASSERT_NE(device, nullptr);
    std::thread typist([&] {
      std::this_thread::sleep_for(milliseconds(300));
      keyboard.Type('a');
      std::this_thread::sleep_for(milliseconds(300));
      keyboard.Type('\x03');
    });
    Clock::time_point start = Clock::now();
    PrinterCondition condition = c.close ? JobOutcome(*device, "job", waits_) : WriteUntilRefused(*device, waits_);
    typist.join();
    EXPECT_EQ(condition, PrinterCondition::kBreak);
    EXPECT_GE(Clock::now() - start, milliseconds(600));  // the 'a' did not end it
    EXPECT_LT(Clock::now() - start, milliseconds(3000));
    EXPECT_EQ(keyboard.typed(), "a\x03");
  }
  // The stalled commands were left running; the test ends them.
  std::istringstream pids(ReadFile(pid_file));
  for (pid_t pid; pids >> pid;) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

TEST_F(PrinterPortTest, PrinterThatTakesNothingForTheBusyLimitIsNotReady) {
  PseudoTerminal pty;  // nobody reads the master side, so the line fills up
  auto device = Open(pty.slave_path(), milliseconds(50));
  ASSERT_NE(device, nullptr);
  Clock::time_point start = Clock::now();
  EXPECT_EQ(WriteUntilRefused(*device, waits_), PrinterCondition::kDeadline);
  EXPECT_GE(Clock::now() - start, milliseconds(50));
  EXPECT_EQ(device->Label(), "LPT1 (" + pty.slave_path() + ")");
  EXPECT_EQ(device->FailureCause(), "");
}

TEST_F(PrinterPortTest, PrinterLineThatHungUpIsAFault) {
  PseudoTerminal pty;
  auto device = Open(pty.slave_path());
  ASSERT_NE(device, nullptr);
  pty.CloseMaster();
  EXPECT_EQ(device->WriteByte('z', waits_()), PrinterCondition::kWriteFault);  // EIO with no printer status to ask
  EXPECT_EQ(device->FailureCause(), "LPT1 (" + pty.slave_path() + "): Input/output error");
}

}  // namespace
