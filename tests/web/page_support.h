// What every page test does first, and the keys as the browser's keyboard names them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/browser_session.h"
#include "support/pty_dialogue.h"

namespace web {

using e2e::Answer;
using e2e::Asked;
using e2e::ExpectRows;
using e2e::kBlue;
using e2e::kCountAnswerColumn;
using e2e::kCountRow;
using e2e::kLightGrey;
using e2e::SetRow;
using e2e::ShowsAnswer;
using e2e::TallyTableRows;
using e2e::Trimmed;
// The questions, as every page test waits for them.
using e2e::kContinuePrompt;
using e2e::kCountPrompt;
using e2e::kPausePrompt;
using e2e::kPrinterPrompt;
using e2e::kReviewPrompt;
using e2e::kSixPrompt;
using e2e::kStartPrompt;
using e2e::kStatsPrompt;

// The noon of the browser's fixed clock, in hundredths of a second since midnight.
constexpr int kNoonHundredths = 12 * 3600 * 100;

// The page tests: each skips, saying why, where they cannot run on this machine.
class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string missing = MissingForPageTests(); !missing.empty()) GTEST_SKIP() << missing;
  }
};

}  // namespace web
