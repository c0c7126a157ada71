// End-to-end runs of the program on redirected standard streams: output bytes, the pick file, exit code.
#include <gtest/gtest.h>

#include "support/program_run.h"

TEST(RedirectedRun, DeclinedEverythingEndsCleanly) {
  ProgramRun run = RunWithInput("N\r0\rN\rN\rN\rN\rN\r");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_FALSE(FileExists(run.directory + "/lotto.tmp"));
  EXPECT_NE(run.output.find(" How many quick pick numbers do you want ? 0\r\n"), std::string::npos) << run.output;
}
