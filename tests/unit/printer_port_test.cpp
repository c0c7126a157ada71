// The Linux printer ports on real devices: a pseudo-terminal as the printer, paths that name no printer,
// and print spooler commands fed through a pipe.
#include "platform/printer_port.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A pseudo-terminal: the slave is the printer, the master side reads what it printed.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    // When any step fails, slave_path_ stays empty, so callers can test for a usable terminal with
    // empty(). The slave must be granted and unlocked before anyone opens it by this path.
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) slave_path_ = ptsname(master_);
  }
  ~PseudoTerminal() { CloseMaster(); }
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    // Resetting to -1 makes the destructor's later call harmless; closing the same number twice
    // could hit an unrelated descriptor.
    master_ = -1;
  }
  // Reads until `count` bytes came or nothing more comes for a while.
  std::string Read(size_t count) {
    std::string bytes;
    char buffer[512];
    pollfd entry{master_, POLLIN, 0};
    // The 5000 ms apply to each wait, not to the whole read, so a slow but steady printer is still
    // read to the end.
    while (bytes.size() < count && poll(&entry, 1, 5000) > 0) {
      // Capping the read at what is still missing means the result never exceeds `count`.
      ssize_t got = read(master_, buffer, std::min(sizeof buffer, count - bytes.size()));
      if (got <= 0) break;
      bytes.append(buffer, static_cast<size_t>(got));
    }
    return bytes;
  }
  int master() const { return master_; }
  const std::string& slave_path() const { return slave_path_; }

 private:
  int master_ = -1;
  std::string slave_path_;
};

// Every byte 0 to 255, in order.
std::string AllBytes() {
  std::string all;
  for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
  return all;
}

// Writes every byte; false at the first one that is not written.
bool WriteAll(PrinterDevice& device, const std::string& bytes) {
  for (unsigned char c : bytes) {
    if (device.WriteByte(c) != PrinterCondition::kWritten) return false;
  }
  return true;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  // A missing file also gives "", so comparing with an empty string does not prove that the file
  // exists.
  content << in.rdbuf();
  return content.str();
}

class PrinterPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array, not a
    // pointer to a literal.
    char pattern[] = "/tmp/numora-printer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(PrinterPortTest, PseudoTerminalPrinterGetsEveryByteUnchanged) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.slave_path().empty());
  auto device = OpenPrinterSetting(pty.slave_path());
  ASSERT_NE(device, nullptr);

  termios settings{};
  // On Linux the master reports the settings of the shared terminal line, so this shows what the
  // open did to the slave.
  ASSERT_EQ(tcgetattr(pty.master(), &settings), 0);
  EXPECT_EQ(settings.c_oflag & OPOST, 0u);  // no line feed turned into CR LF
  EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);

  // 256 + 5 = 261 bytes. Nothing reads until all are written, so they have to fit in the
  // terminal's buffer.
  const std::string bytes = AllBytes() + "\r\n\x0c\r\n";
  EXPECT_TRUE(WriteAll(*device, bytes));
  EXPECT_EQ(pty.Read(bytes.size()), bytes);
}

TEST_F(PrinterPortTest, SettingsThatNameNoPrinterAreRefusedWithoutWritingAnything) {
  fs::path regular = dir_ / "regular";
  std::ofstream(regular) << "keep";
  fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // O_NONBLOCK lets this open return without a writer. With a reader present, opening the FIFO for
  // writing could succeed, so the refusal cannot rest on a failed open; the lonely FIFO below
  // would instead block a plain open for writing.
  int fifo_reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  fs::path lonely_fifo = dir_ / "lonely-fifo";
  ASSERT_EQ(mkfifo(lonely_fifo.c_str(), 0600), 0);

  const std::string cases[] = {
      (dir_ / "missing").string(), (dir_ / "missing" / "lp0").string(), regular.string(), dir_.string(),
      fifo.string(), lonely_fifo.string(), "", " /dev/null",
      "|", "|   ", "|numora-no-such-spooler-command", "|" + (dir_ / "missing").string(), "|" + dir_.string(),
  };
  for (const std::string& setting : cases) {
    SCOPED_TRACE("setting \"" + setting + "\"");
    EXPECT_EQ(OpenPrinterSetting(setting), nullptr);
  }
  EXPECT_EQ(ReadFile(regular), "keep");
  char byte;
  // 0 means that no bytes are queued and no writer holds the FIFO; with a writer still there, the
  // non-blocking read would give -1.
  EXPECT_EQ(read(fifo_reader, &byte, 1), 0);
  close(fifo_reader);
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);  // a command that cannot start leaves no process behind
}

TEST_F(PrinterPortTest, NullDeviceIsACharacterDevicePrinter) {
  auto device = OpenPrinterSetting("/dev/null");
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(WriteAll(*device, AllBytes()));
}

TEST_F(PrinterPortTest, PortsFollowTheirEnvironmentVariables) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.slave_path().empty());
  // Environment variables belong to the whole process, so both are unset at the end to keep them
  // from later tests.
  ASSERT_EQ(setenv("NUMORA_LPT2", pty.slave_path().c_str(), 1), 0);
  ASSERT_EQ(setenv("NUMORA_LPT3", (dir_ / "missing").c_str(), 1), 0);
  LinuxPrinterPlatform platform;
  auto lpt2 = platform.OpenPort(2);
  ASSERT_NE(lpt2, nullptr);
  EXPECT_TRUE(WriteAll(*lpt2, "LPT2"));
  EXPECT_EQ(pty.Read(4), "LPT2");
  EXPECT_EQ(platform.OpenPort(3), nullptr);
  EXPECT_EQ(platform.OpenPort(0), nullptr);
  EXPECT_EQ(platform.OpenPort(4), nullptr);
  unsetenv("NUMORA_LPT2");
  unsetenv("NUMORA_LPT3");
}

TEST_F(PrinterPortTest, SpoolerGetsTheBytesAsOneJobEndedByTheClose) {
  fs::path job = dir_ / "job";
  // The doubled and trailing blanks must not turn into empty arguments, which dd would reject.
  auto device = OpenPrinterSetting("|  dd   of=" + job.string() + "  status=none ");
  ASSERT_NE(device, nullptr);
  const std::string bytes = AllBytes() + "\r\n\x0c\r\n";
  EXPECT_TRUE(WriteAll(*device, bytes));
  device.reset();  // closes the pipe and waits for the command
  EXPECT_EQ(ReadFile(job), bytes);
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  // ECHILD confirms that the -1 means no child is left, neither running nor unreaped.
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(PrinterPortTest, SpoolerOutputAndErrorsNeverReachTheProgramsStreams) {
  fs::path captured = dir_ / "captured";
  int capture = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(capture, 0);
  // Text still buffered here would otherwise be flushed into the capture file and break the check
  // that it is empty.
  fflush(stdout);
  fflush(stderr);
  int saved_out = dup(STDOUT_FILENO);
  int saved_err = dup(STDERR_FILENO);
  // The redirection comes before the spooler starts because a child inherits the streams as they
  // are at that moment.
  dup2(capture, STDOUT_FILENO);
  dup2(capture, STDERR_FILENO);
  // cat copies its input to its standard output and complains about the missing file on its error stream.
  auto device = OpenPrinterSetting("|cat - " + (dir_ / "missing").string());
  // The result is only stored here: a failed assertion would print into the capture file, and a
  // fatal one would return with the streams still redirected.
  bool written = device != nullptr && WriteAll(*device, "printed\r\n");
  device.reset();
  dup2(saved_out, STDOUT_FILENO);
  dup2(saved_err, STDERR_FILENO);
  close(saved_out);
  close(saved_err);
  close(capture);
  EXPECT_TRUE(written);
  EXPECT_EQ(ReadFile(captured), "");
}

TEST_F(PrinterPortTest, SpoolerThatEndedEarlyGivesAFailureNotASignal) {
  auto device = OpenPrinterSetting("|true");
  ASSERT_NE(device, nullptr);
  PrinterCondition condition = PrinterCondition::kWritten;
  // The first writes may succeed while `true` is still running or the pipe is open, hence the
  // loop; its bound of 1,048,576 bytes keeps a missing failure from hanging the test.
  for (int i = 0; i < (1 << 20) && condition == PrinterCondition::kWritten; ++i) condition = device->WriteByte('x');
  EXPECT_EQ(condition, PrinterCondition::kOtherFailure);
  device.reset();
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST_F(PrinterPortTest, PrinterThatTakesNothingForTheBusyLimitIsNotReady) {
  PseudoTerminal pty;  // nobody reads the master side, so the line fills up
  auto device = OpenPrinterSetting(pty.slave_path(), std::chrono::milliseconds(50));
  ASSERT_NE(device, nullptr);
  PrinterCondition condition = PrinterCondition::kWritten;
  for (int i = 0; i < (1 << 22) && condition == PrinterCondition::kWritten; ++i) condition = device->WriteByte('y');
  EXPECT_EQ(condition, PrinterCondition::kNotReady);
}

TEST_F(PrinterPortTest, PrinterLineThatHungUpIsAFault) {
  PseudoTerminal pty;
  auto device = OpenPrinterSetting(pty.slave_path());
  ASSERT_NE(device, nullptr);
  // Closing the only master descriptor hangs up the slave, so the device opened above now fails on
  // write.
  pty.CloseMaster();
  EXPECT_EQ(device->WriteByte('z'), PrinterCondition::kWriteFault);  // EIO with no printer status to ask
}

}  // namespace
