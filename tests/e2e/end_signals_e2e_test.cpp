// The signals that ask the program to end, while 10^8 sets are made with both standard streams redirected
// and a pseudo-terminal as the controlling terminal (Ctrl-C in an interactive shell): SIGINT is the break,
// with "*Break*" after the output so far; SIGTERM and SIGHUP end at once without a report. Each time
// lotto.tmp keeps whole lines and the exit status tells how the run ended.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "support/fault_setup.h"
#include "support/program_run.h"

namespace faults {
namespace {

using std::chrono::milliseconds;

// The size of lotto.tmp in the directory, or -1 when there is none.
long long PickFileSize(const std::string& directory) {
  struct stat info {};
  if (stat((directory + "/lotto.tmp").c_str(), &info) != 0) return -1;
  return static_cast<long long>(info.st_size);
}

class EndSignals : public RunDirectories {};

TEST_F(EndSignals, SignalsDuringTheSetsEndWithWholeLinesAndTheirStatus) {
  struct Case {
    const char* name;
    int signal_number;
    int exit_status;
    const char* report;  // after the output so far
  };
  const Case kCases[] = {
      {"SIGINT: the break", SIGINT, 130, "*Break*"},
      {"SIGTERM", SIGTERM, 143, ""},
      {"SIGHUP", SIGHUP, 129, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string directory = Directory();
    const std::string count = "100000000";
    std::ofstream(directory + "/answers.txt", std::ios::binary) << "N\n" << count << "\nN\n";
    LaunchOptions options;
    options.directory = directory;
    options.frozen_time.clear();  // the sets look at the clock when its hundredth moves on
    options.input = InputKind::kFile;
    options.input_file = directory + "/answers.txt";
    options.output = OutputKind::kFile;
    options.output_file = directory + "/out.txt";
    options.terminal = e2e::TerminalOptions{};
    ProgramProcess program(options);
    ASSERT_TRUE(program.Started());
    for (int tries = 0; tries < 1000 && PickFileSize(directory) <= 0; ++tries) {
      std::this_thread::sleep_for(milliseconds(10));
    }
    ASSERT_GT(PickFileSize(directory), 0) << "the sets did not begin";
    ASSERT_EQ(kill(program.pid(), c.signal_number), 0);
    ASSERT_TRUE(program.WaitForExit(milliseconds(10000))) << "the signal did not end the run";
    EXPECT_EQ(program.exit_code(), c.exit_status) << "ended by signal " << program.term_signal();
    const std::string out = ReadFile(directory + "/out.txt");
    EXPECT_EQ(out, UpToPrinterAnswer(count) + c.report);
    const std::string pick_file = ReadFile(directory + "/lotto.tmp");
    ASSERT_GE(pick_file.size(), 64u);
    EXPECT_LT(pick_file.size(), 100000000ULL * 45) << "every set was made";
    EXPECT_TRUE(std::regex_search(pick_file.substr(pick_file.size() - 64),
                                  std::regex("\r\n\r\n Lotto Quick pick : ( [0-9]{1,2} ){6}\r\n$")))
        << "a set line cut short";
    EXPECT_EQ(program.output().find("\x1b"), std::string::npos) << "the terminal was written to";
  }
}

}  // namespace
}  // namespace faults
