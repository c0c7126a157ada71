// Tests of the terminal session and the terminal key source on a pseudo-terminal: the keyboard's modes
// before and after, the bytes that take the display and give it back, the signals (in forked children),
// the geometry, and keys, end of input and type-ahead through the terminal.
#include "platform/posix/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "common/pseudo_terminal.h"
#include "platform/posix/terminal_keys.h"

namespace {

constexpr int kWaitMs = 5000;  // how long a test waits for bytes or a child before it fails

// A pseudo-terminal: the master side plays the user's terminal, the slave side is the program's.
class Pty {
 public:
  explicit Pty(int rows = 25, int columns = 80) : pair_(true, rows, columns) {}
  bool ok() const { return pair_.ok(); }
  int master() const { return pair_.master(); }
  int slave() const { return pair_.slave(); }
  void CloseMaster() { pair_.CloseMaster(); }
  TerminalFds Fds() const { return TerminalFds{slave(), slave(), true, true}; }

  // Types bytes on the user's side.
  void Type(std::string_view bytes) const {
    ASSERT_EQ(write(master(), bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }

  // Answers the session's questions as a terminal that tells no cursor style: the sentinel alone.
  void Answer() const { Type("\x1b[?62;22c"); }

  // What the program wrote to its terminal, up to and without a marker the test writes after it.
  std::string OutputSoFar() const {
    EXPECT_EQ(write(slave(), "#", 1), 1);
    std::string output;
    while (output.empty() || output.back() != '#') {
      pollfd waiting{master(), POLLIN, 0};
      if (poll(&waiting, 1, kWaitMs) <= 0) break;
      char block[512];
      ssize_t count = read(master(), block, sizeof block);
      if (count <= 0) break;
      output.append(block, static_cast<size_t>(count));
    }
    if (!output.empty() && output.back() == '#') output.pop_back();
    return output;
  }

  // Waits until the slave side holds count bytes typed on the master side.
  void WaitForTyped(int count) const {
    for (int tries = 0; tries < kWaitMs; ++tries) {
      int held = 0;
      if (ioctl(slave(), FIONREAD, &held) == 0 && held >= count) return;
      usleep(1000);
    }
    ADD_FAILURE() << "typed bytes did not arrive";
  }

 private:
  PseudoTerminal pair_;
};

termios ModesOf(int fd) {
  termios modes = {};
  EXPECT_EQ(tcgetattr(fd, &modes), 0);
  return modes;
}

void ExpectSameModes(const termios& actual, const termios& expected) {
  EXPECT_EQ(actual.c_iflag, expected.c_iflag);
  EXPECT_EQ(actual.c_oflag, expected.c_oflag);
  EXPECT_EQ(actual.c_cflag, expected.c_cflag);
  EXPECT_EQ(actual.c_lflag, expected.c_lflag);
  for (size_t i = 0; i < NCCS; ++i) EXPECT_EQ(actual.c_cc[i], expected.c_cc[i]) << "c_cc[" << i << "]";
}

// Sets TERM for one test, outside any GNU screen session (STY unset), and puts the old values back.
class TermSetting {
 public:
  explicit TermSetting(const char* term) {
    const char* old = std::getenv("TERM");
    if (old != nullptr) old_ = old;
    const char* old_sty = std::getenv("STY");
    if (old_sty != nullptr) old_sty_ = old_sty;
    unsetenv("STY");
    if (term != nullptr) {
      setenv("TERM", term, 1);
    } else {
      unsetenv("TERM");
    }
  }
  ~TermSetting() {
    if (old_) {
      setenv("TERM", old_->c_str(), 1);
    } else {
      unsetenv("TERM");
    }
    if (old_sty_) setenv("STY", old_sty_->c_str(), 1);
  }

 private:
  std::optional<std::string> old_;
  std::optional<std::string> old_sty_;
};

constexpr std::string_view kEnterAlternateScreen = "\x1b[?1049h";
// The cursor style asked for, then the device attributes (the sentinel); alternate screen, cursor hidden;
// meta-sends-escape saved and set.
constexpr std::string_view kXtermStart = "\x1bP$q q\x1b\\\x1b[c\x1b[?1049h\x1b[?25l\x1b[?1036s\x1b[?1036h";
// Colours, default cursor style, cursor shown, main screen; meta-sends-escape as saved.
constexpr std::string_view kXtermRestore = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1049l\x1b[?1036r";
// The terminal's reply to the cursor style query: steady underline.
constexpr std::string_view kUnderlineReply = "\x1bP1$r4 q\x1b\\";
// The terminal's reply to the device attributes query, which comes after every other reply.
constexpr std::string_view kSentinel = "\x1b[?62;22c";

TEST(TerminalSession, OpenSetsRawModesAndRestoreGivesBackTheExactModes) {
  TermSetting term("xterm");
  Pty pty;
  ASSERT_TRUE(pty.ok());
  termios found = ModesOf(pty.slave());
  TerminalFound session = OpenConsole(pty.Fds());
  termios raw = ModesOf(pty.slave());
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  std::string start = pty.OutputSoFar();
  EXPECT_EQ(start, kXtermStart);
  EXPECT_NE(start.find(DisplayStartSequence(session.render)), std::string::npos);

  pty.Answer();
  RestoreConsole();
  ExpectSameModes(ModesOf(pty.slave()), found);
  std::string restore = pty.OutputSoFar();
  EXPECT_EQ(restore.rfind(DisplayRestoreSequence(session.render), 0), 0u);
  EXPECT_EQ(restore, kXtermRestore);  // the sentinel but no style came: the default cursor style
}

TEST(TerminalSession, TheCursorStyleTheTerminalReportedIsGivenBack) {
  TermSetting term("xterm");
  Pty pty;
  ASSERT_TRUE(pty.ok());
  OpenConsole(pty.Fds());
  EXPECT_EQ(pty.OutputSoFar(), kXtermStart);
  {
    // The reply comes among the keys, split across reads far apart, and is never a key itself.
    TerminalKeys keys(pty.slave(), pty.slave(), true);
    pty.Type(kUnderlineReply.substr(0, 5));
    pty.WaitForTyped(5);
    EXPECT_FALSE(keys.KeyWaiting());  // a reply's bytes: no key is on its way
    usleep(100 * 1000);
    EXPECT_FALSE(keys.KeyWaiting());
    pty.Type(std::string(kUnderlineReply.substr(5)) + std::string(kSentinel) + "k");
    EXPECT_EQ(keys.ReadKey(), CharacterKey('k'));
    EXPECT_FALSE(AwaitingTerminalReplies());
  }
  RestoreConsole();
  EXPECT_EQ(pty.OutputSoFar(), std::string(kXtermRestore) + "\x1b[4 q");
  ReadTerminalReplies("\x1bP1$r2 q\x1b\\");  // after the end: nothing changes, nothing is written
  OpenConsole(pty.Fds());
  pty.OutputSoFar();
  pty.Answer();
  RestoreConsole();
  EXPECT_EQ(pty.OutputSoFar(), kXtermRestore) << "a new session starts without the old reply";
}

// At the end, replies not yet in are waited for and dropped, so that none is left for the shell: the
// style among them still counts. A terminal that never answers is given back after the wait.
TEST(TerminalSession, TheEndWaitsForTheRepliesNotYetIn) {
  struct Case {
    const char* name;
    std::string replies;  // typed after the end has begun waiting
    std::string restore;
  };
  const Case kCases[] = {
      {"the style and the sentinel", std::string(kUnderlineReply) + std::string(kSentinel) + "x",
       std::string(kXtermRestore) + "\x1b[4 q"},
      {"the sentinel alone", std::string(kSentinel), std::string(kXtermRestore)},
      {"no answer at all", "", std::string(kXtermRestore)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TermSetting term("xterm");
    Pty pty;
    ASSERT_TRUE(pty.ok());
    OpenConsole(pty.Fds());
    pty.OutputSoFar();
    std::thread terminal([&] {
      usleep(200 * 1000);
      if (!c.replies.empty()) pty.Type(c.replies);
    });
    RestoreConsole();
    terminal.join();
    EXPECT_EQ(pty.OutputSoFar(), c.restore);
    int left = -1;
    ASSERT_EQ(ioctl(pty.slave(), FIONREAD, &left), 0);
    EXPECT_EQ(left, 0) << "the replies, and a key typed with them, are read and dropped";
  }
}

TEST(TerminalSession, OnlyTheKeyboardsOwnTerminalIsAsked) {
  struct Case {
    const char* name;
    const char* term;
    bool keyboard;
    bool inside_screen;   // STY set, as GNU screen sets it in its windows
    bool meta_mode;       // meta-sends-escape is set and restored
  };
  const Case kCases[] = {
      {"standard input redirected", "xterm", false, false, false},
      {"the Linux console", "linux", true, false, false},
      {"inside GNU screen, which would show the query as text", "screen", true, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TermSetting term(c.term);
    if (c.inside_screen) setenv("STY", "4242.pts-0.host", 1);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    TerminalFds fds = pty.Fds();
    if (!c.keyboard) fds = TerminalFds{pty.slave(), -1, false, true};
    OpenConsole(fds);
    unsetenv("STY");
    std::string start = pty.OutputSoFar();
    RestoreConsole();
    std::string restore = pty.OutputSoFar();
    EXPECT_EQ(start.find("$q"), std::string::npos);
    EXPECT_EQ(start.find("\x1b[?1036s\x1b[?1036h") != std::string::npos, c.meta_mode);
    EXPECT_EQ(restore.find("\x1b[?1036r") != std::string::npos, c.meta_mode);
  }
}

TEST(TerminalSession, StartEntersTheAlternateScreen) {
  TermSetting term("xterm-256color");
  Pty pty;
  ASSERT_TRUE(pty.ok());
  OpenConsole(pty.Fds());
  std::string start = pty.OutputSoFar();
  EXPECT_EQ(start.find(kEnterAlternateScreen), kXtermStart.find(kEnterAlternateScreen));
  pty.Answer();
  RestoreConsole();
}

TEST(TerminalSession, RestoreIsIdempotent) {
  TermSetting term("xterm");
  Pty pty;
  ASSERT_TRUE(pty.ok());
  OpenConsole(pty.Fds());
  pty.Answer();
  RestoreConsole();
  pty.OutputSoFar();
  // Modes changed after the session ended are left alone by a second restore, and nothing is written.
  termios later = ModesOf(pty.slave());
  later.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ASSERT_EQ(tcsetattr(pty.slave(), TCSANOW, &later), 0);
  RestoreConsole();
  ExpectSameModes(ModesOf(pty.slave()), later);
  EXPECT_EQ(pty.OutputSoFar(), "");
}

TEST(TerminalSession, LinuxConsoleHasNoAlternateScreen) {
  TermSetting term("linux");
  Pty pty;
  ASSERT_TRUE(pty.ok());
  TerminalFound session = OpenConsole(pty.Fds());
  EXPECT_TRUE(session.render.linux_console);
  EXPECT_EQ(pty.OutputSoFar().find("1049"), std::string::npos);
  RestoreConsole();
  std::string restore = pty.OutputSoFar();
  EXPECT_EQ(restore.find("1049"), std::string::npos);
  EXPECT_NE(restore.find("\x1b[0m"), std::string::npos);
  EXPECT_NE(restore.find("\x1b[?0c"), std::string::npos);  // the console's own cursor shape
  EXPECT_NE(restore.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(restore.find("\x1b[2J"), std::string::npos);   // cleared, cursor at the top left
  EXPECT_NE(restore.find("\x1b[H"), std::string::npos);
}

// A terminal that declares it cannot move the cursor is sent nothing, its modes are left alone, and the
// start-up fails with the cause and what to do.
TEST(TerminalSession, ATerminalThatCannotMoveTheCursorIsNotTouched) {
  constexpr char kWhatToDo[] =
      ": run numora in a terminal such as xterm, or redirect both standard input and standard output";
  struct Case {
    const char* name;
    const char* term;
    std::string cause;
  };
  const Case kCases[] = {
      {"dumb", "dumb", std::string("TERM=dumb cannot move the cursor") + kWhatToDo},
      {"TERM not set", nullptr, std::string("TERM is not set, so the terminal cannot move the cursor") + kWhatToDo},
      {"TERM empty", "", std::string("TERM is not set, so the terminal cannot move the cursor") + kWhatToDo},
      {"xterm", "xterm", ""},
      {"linux", "linux", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CursorIncapableCause(c.term), c.cause);
    if (c.cause.empty()) continue;
    TermSetting term(c.term);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    termios found = ModesOf(pty.slave());
    EXPECT_EQ(OpenConsole(pty.Fds()).failure, c.cause);
    RestoreConsole();
    EXPECT_EQ(pty.OutputSoFar(), "");
    ExpectSameModes(ModesOf(pty.slave()), found);
  }
}

TEST(TerminalSession, OpenTellsTheTerminalsSize) {
  struct Case {
    const char* name;
    int rows, columns;
    const char* term;
    int expected_rows, expected_columns;
  };
  const Case kCases[] = {
      {"a wide terminal", 40, 132, "xterm", 40, 132},
      {"79 columns", 25, 79, "xterm", 25, 79},
      {"no size known: 80 by 25", 0, 0, "xterm", 25, 80},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TermSetting term(c.term);
    Pty pty(c.rows, c.columns);
    ASSERT_TRUE(pty.ok());
    DisplaySize display = OpenConsole(pty.Fds()).display;
    pty.Answer();
    RestoreConsole();
    EXPECT_EQ(display.rows, c.expected_rows);
    EXPECT_EQ(display.columns, c.expected_columns);
    EXPECT_EQ(display.name, "the terminal");
  }
}

TEST(TerminalSession, NoDisplayTouchesNothing) {
  TerminalFound session = OpenConsole(TerminalFds{});
  EXPECT_EQ(session.display.rows, 25);
  EXPECT_EQ(session.display.columns, 80);
  RestoreConsole();
}

// Runs body in a forked child with a session open on the pty; the child tells the parent through
// ready_pipe when the session is open. Gives the child's id.
template <typename Body>
pid_t ForkWithSession(const Pty& pty, int ready_pipe, Body body) {
  pid_t child = fork();
  if (child != 0) return child;
  // A process group of its own, whose parent (the test) is in the same session: the group is not
  // orphaned, so a stop signal does stop it, however the test itself was started.
  setpgid(0, 0);
  rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP}) std::signal(signal_number, SIG_DFL);
  setenv("TERM", "xterm", 1);
  unsetenv("STY");
  OpenConsole(pty.Fds());
  if (write(ready_pipe, "R", 1) != 1) _exit(90);
  body();
  _exit(91);
}

// Reads one byte from fd, waiting up to kWaitMs; 0 when none came.
char ReadReport(int fd) {
  pollfd waiting{fd, POLLIN, 0};
  char report = 0;
  if (poll(&waiting, 1, kWaitMs) > 0 && read(fd, &report, 1) != 1) report = 0;
  return report;
}

class TerminalSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.ok());
    ASSERT_EQ(pipe(report_), 0);
    found_ = ModesOf(pty_.slave());
  }
  void TearDown() override {
    close(report_[0]);
    close(report_[1]);
  }
  Pty pty_;
  int report_[2] = {-1, -1};
  termios found_ = {};
};

TEST_F(TerminalSignals, EndingAndCrashSignalsRestoreTheTerminalAndEndWithTheSignal) {
  for (int signal_number : {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    SCOPED_TRACE(strsignal(signal_number));
    pid_t child = ForkWithSession(pty_, report_[1], [] {
      while (true) pause();
    });
    ASSERT_EQ(ReadReport(report_[0]), 'R');
    EXPECT_EQ(pty_.OutputSoFar(), kXtermStart);
    pty_.Answer();
    kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal_number);
    ExpectSameModes(ModesOf(pty_.slave()), found_);
    EXPECT_EQ(pty_.OutputSoFar(), kXtermRestore);
  }
}

// SIGINT, SIGTERM and SIGHUP only ask for the end: noted for the program to take once, the terminal still
// the program's; a second one ends it at once with the terminal given back.
TEST_F(TerminalSignals, SignalsThatAskForTheEndAreNotedAndASecondEndsAtOnce) {
  struct Case {
    int signal_number;
    EndAsked::Kind kind;
  };
  const Case kCases[] = {
      {SIGINT, EndAsked::Kind::kInterrupt}, {SIGTERM, EndAsked::Kind::kTerminate}, {SIGHUP, EndAsked::Kind::kHangUp}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(strsignal(c.signal_number));
    int report = report_[1];
    pid_t child = ForkWithSession(pty_, report, [report, c] {
      while (!EndSignalPending()) pause();
      const EndAsked asked = TakeEndSignal();
      const bool once = TakeEndSignal().kind == EndAsked::Kind::kNone && !EndSignalPending();
      const char told = asked.kind == c.kind && asked.exit_status == 128 + c.signal_number && once ? 'T' : 'F';
      if (write(report, &told, 1) != 1) _exit(97);
      while (true) pause();
    });
    ASSERT_EQ(ReadReport(report_[0]), 'R');
    EXPECT_EQ(pty_.OutputSoFar(), kXtermStart);
    pty_.Answer();
    kill(child, c.signal_number);
    EXPECT_EQ(ReadReport(report_[0]), 'T');
    EXPECT_EQ(ModesOf(pty_.slave()).c_lflag & (ICANON | ECHO), 0u) << "still in the program's modes";
    kill(child, c.signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), c.signal_number);
    ExpectSameModes(ModesOf(pty_.slave()), found_);
    EXPECT_EQ(pty_.OutputSoFar(), kXtermRestore);
  }
}

// A wait for a key is cut short by a signal that asks for the end, also one that came before the wait.
TEST_F(TerminalSignals, ASignalThatAsksForTheEndCutsTheKeyWaitShort) {
  int report = report_[1];
  int slave = pty_.slave();
  pid_t child = ForkWithSession(pty_, report, [report, slave] {
    TerminalKeys keys(slave, slave, true);
    if (keys.ReadKey() != CharacterKey('a')) _exit(98);
    if (keys.ReadKey().name != KeyName::kEndAsked) _exit(99);
    _exit(TakeEndSignal().kind == EndAsked::Kind::kTerminate && keys.ReadKey() == CharacterKey('b') ? 0 : 100);
  });
  ASSERT_EQ(ReadReport(report_[0]), 'R');
  pty_.Type(std::string(kSentinel) + "a");
  usleep(100000);  // the child waits for its second key
  kill(child, SIGTERM);
  usleep(100000);
  pty_.Type("b");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(TerminalSignals, SignalGivesBackTheCursorStyleTheTerminalReported) {
  int report = report_[1];
  int slave = pty_.slave();
  pid_t child = ForkWithSession(pty_, report, [report, slave] {
    TerminalKeys keys(slave, slave, true);
    if (keys.ReadKey() != CharacterKey('k') || write(report, "K", 1) != 1) _exit(96);
    while (true) pause();
  });
  ASSERT_EQ(ReadReport(report_[0]), 'R');
  EXPECT_EQ(pty_.OutputSoFar(), kXtermStart);
  pty_.Type(std::string(kUnderlineReply) + std::string(kSentinel) + "k");
  ASSERT_EQ(ReadReport(report_[0]), 'K');
  kill(child, SIGQUIT);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ExpectSameModes(ModesOf(pty_.slave()), found_);
  EXPECT_EQ(pty_.OutputSoFar(), std::string(kXtermRestore) + "\x1b[4 q");
}

TEST_F(TerminalSignals, RealSegmentationFaultRestoresTheTerminal) {
  pty_.Answer();  // typed ahead: the end finds the sentinel at once
  pid_t child = ForkWithSession(pty_, report_[1], [] {
    // A store into a page that may not be touched.
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) _exit(95);
    *static_cast<volatile int*>(page) = 1;
  });
  ASSERT_EQ(ReadReport(report_[0]), 'R');
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  ExpectSameModes(ModesOf(pty_.slave()), found_);
  std::string output = pty_.OutputSoFar();
  EXPECT_EQ(output.substr(output.size() - kXtermRestore.size()), kXtermRestore);
}

TEST_F(TerminalSignals, ExitRestoresTheTerminal) {
  pty_.Answer();
  pid_t child = ForkWithSession(pty_, report_[1], [] { std::exit(3); });
  ASSERT_EQ(ReadReport(report_[0]), 'R');
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  ExpectSameModes(ModesOf(pty_.slave()), found_);
  std::string output = pty_.OutputSoFar();
  EXPECT_EQ(output.substr(output.size() - kXtermRestore.size()), kXtermRestore);
}

TEST_F(TerminalSignals, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  int report = report_[1];
  pid_t child = ForkWithSession(pty_, report, [report] {
    while (true) {
      if (TakeWindowChange() && write(report, "C", 1) != 1) _exit(92);
      usleep(1000);
    }
  });
  ASSERT_EQ(ReadReport(report_[0]), 'R');
  pty_.OutputSoFar();
  pty_.Answer();
  kill(child, SIGTSTP);
  int status = 0;
  // Waits a bounded time for the stop, so that a child that does not stop fails the test instead of
  // holding it up.
  pid_t changed = 0;
  for (int tries = 0; tries < kWaitMs && changed == 0; ++tries) {
    changed = waitpid(child, &status, WUNTRACED | WNOHANG);
    if (changed == 0) usleep(1000);
  }
  if (changed != child) kill(child, SIGKILL);
  ASSERT_EQ(changed, child);
  ASSERT_TRUE(WIFSTOPPED(status));
  ExpectSameModes(ModesOf(pty_.slave()), found_);
  EXPECT_EQ(pty_.OutputSoFar(), kXtermRestore);

  kill(child, SIGCONT);
  EXPECT_EQ(ReadReport(report_[0]), 'C');  // the display is to be repainted
  EXPECT_EQ(ModesOf(pty_.slave()).c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(pty_.OutputSoFar(), kXtermStart);  // the terminal is asked again: its style may have changed

  pty_.Answer();
  kill(child, SIGQUIT);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  ExpectSameModes(ModesOf(pty_.slave()), found_);
}

TEST_F(TerminalSignals, WindowChangeReachesTheResizeHandlerWhileAKeyIsAwaited) {
  int report = report_[1];
  int slave = pty_.slave();
  pid_t child = ForkWithSession(pty_, report, [report, slave] {
    TerminalKeys keys(slave, slave, true);
    keys.SetResizeHandler([report](int rows, int columns) {
      char size[2] = {static_cast<char>(rows), static_cast<char>(columns)};
      if (write(report, size, 2) != 2) _exit(93);
    });
    _exit(keys.ReadKey() == CharacterKey('q') ? 0 : 94);
  });
  ASSERT_EQ(ReadReport(report_[0]), 'R');
  winsize size = {};
  size.ws_row = 30;
  size.ws_col = 100;
  ASSERT_EQ(ioctl(pty_.master(), TIOCSWINSZ, &size), 0);
  kill(child, SIGWINCH);
  EXPECT_EQ(ReadReport(report_[0]), 30);
  EXPECT_EQ(ReadReport(report_[0]), 100);
  pty_.Type("q");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The key source on a pty in raw mode (no session: the test sets the modes itself).
class TerminalKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.ok());
    termios raw = ModesOf(pty_.slave());
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(pty_.slave(), TCSANOW, &raw), 0);
  }
  Pty pty_;
  TerminalKeys keys_{pty_.slave(), pty_.slave(), true};
};

TEST_F(TerminalKeysTest, TypedBytesBecomeKeys) {
  pty_.Type("a\x1b[A\xc3\xa9\x7f\r\x1b[1;5D");
  EXPECT_EQ(keys_.ReadKey(), CharacterKey('a'));
  EXPECT_EQ(keys_.ReadKey(), Key{KeyName::kUp});
  EXPECT_EQ(keys_.ReadKey(), CharacterKey(130));
  EXPECT_EQ(keys_.ReadKey(), CharacterKey(8));
  EXPECT_EQ(keys_.ReadKey(), CharacterKey(13));
  EXPECT_EQ(keys_.ReadKey(), Key{KeyName::kCtrlLeft});
}

TEST_F(TerminalKeysTest, KeyWaitingTellsWithoutTakingTheKey) {
  EXPECT_FALSE(keys_.KeyWaiting());
  pty_.Type("xy");
  pty_.WaitForTyped(2);
  EXPECT_TRUE(keys_.KeyWaiting());
  EXPECT_TRUE(keys_.KeyWaiting());
  EXPECT_EQ(keys_.ReadKey(), CharacterKey('x'));
  EXPECT_TRUE(keys_.KeyWaiting());
  EXPECT_EQ(keys_.ReadKey(), CharacterKey('y'));
  EXPECT_FALSE(keys_.KeyWaiting());
}

TEST_F(TerminalKeysTest, DiscardTypeAheadDropsHeldAndDecodedKeys) {
  pty_.Type("abc");
  pty_.WaitForTyped(3);
  EXPECT_TRUE(keys_.KeyWaiting());  // 'a' decoded and held by the key source
  keys_.DiscardTypeAhead();
  EXPECT_FALSE(keys_.KeyWaiting());
  pty_.Type("z");
  EXPECT_EQ(keys_.ReadKey(), CharacterKey('z'));
}

TEST_F(TerminalKeysTest, HangUpEndsInputAndEndsAPendingEsc) {
  pty_.Type("k\x1b");
  pty_.WaitForTyped(2);
  EXPECT_TRUE(keys_.KeyWaiting());  // both bytes read: 'k' decoded, the ESC held (a hang-up drops unread input)
  pty_.CloseMaster();
  EXPECT_EQ(keys_.ReadKey(), CharacterKey('k'));
  EXPECT_EQ(keys_.ReadKey(), CharacterKey(27));
  EXPECT_EQ(keys_.ReadKey(), Key{KeyName::kEndOfInput});
  EXPECT_EQ(keys_.ReadKey(), Key{KeyName::kEndOfInput});
  EXPECT_TRUE(keys_.KeyWaiting());
}

}  // namespace
