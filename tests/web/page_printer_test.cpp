// Printing in the page: each PickRun's print job offered as a text file of the printer's exact bytes and
// as a printable view, whose PDF (Chromium's own) has a sheet per page of the job, the manual on one.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "page_support.h"

namespace web {
namespace {

// A directory of the test's own, removed at its end.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    char name[] = "/tmp/numora-print-XXXXXX";
    if (mkdtemp(name) != nullptr) path_ = name;
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// What a command writes on standard output, or nothing when it fails.
std::optional<std::string> CommandOutput(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char block[4096];
  while (size_t count = fread(block, 1, sizeof block, pipe)) out.append(block, count);
  int status = pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

// The text of one page of a PDF (pdftotext from poppler-utils), or nothing.
std::optional<std::string> PdfPageText(const std::string& pdf, int page) {
  const std::string number = std::to_string(page);
  return CommandOutput("pdftotext -layout -f " + number + " -l " + number + " '" + pdf + "' -");
}

// The text with every run of blanks and line ends as one blank: a PDF's text keeps the words, not the
// columns.
std::string Words(const std::string& text) {
  std::string words;
  for (char c : text) {
    bool blank = c == ' ' || c == '\n' || c == '\f' || c == '\r';
    if (!blank) {
      words += c;
    } else if (!words.empty() && words.back() != ' ') {
      words += ' ';
    }
  }
  return words;
}

// The number of pages of a PDF (pdfinfo), or -1.
int PdfPages(const std::string& pdf) {
  std::optional<std::string> info = CommandOutput("pdfinfo '" + pdf + "'");
  if (!info) return -1;
  size_t at = info->find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info->c_str() + at + 6);
}

// The last line of printer bytes that holds text, without its leading and trailing blanks.
std::string LastTextLine(const std::string& bytes) {
  std::string last;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    size_t first = line.find_first_not_of(" \f");
    if (first != std::string::npos) last = Trimmed(line.substr(first));
    start = end + 2;
  }
  return last;
}

bool HasPdfTools() { return system("command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null") == 0; }

// Answers one question with Enter and waits until the next question shows.
void Answer(BrowserSession& session, std::string_view answer, const std::string& next_question) {
  session.Send(std::string(answer) + "\r");
  ASSERT_TRUE(session.WaitForText(next_question)) << session.Dump();
}

using PagePrinter = PageTest;

// The manual and two sets make one job: its download is the printer's bytes, its printable view two
// sheets, the manual whole on the first (it ends with a form feed), the sets on the second.
TEST_F(PagePrinter, ManualAndSetsAreOneJobOfferedAsTextAndPrintableView) {
  if (!HasPdfTools()) GTEST_SKIP() << "pdftotext and pdfinfo are not installed (apt-get install poppler-utils)";
  TemporaryDirectory directory;
  ASSERT_FALSE(directory.path().empty());
  const PickRunDraws run = DrawPickRun(2, kNoonHundredths);
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_TRUE(session.WaitForRow(1, Asked(e2e::kStartPrompt))) << session.Dump();
  ASSERT_NO_FATAL_FAILURE(Answer(session, "Y", Trimmed(kReadyPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "", Asked(kCountPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "2", Asked(kPrinterPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "Y", Asked(kReviewPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "N", Asked(kStatsPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "N", Asked(e2e::kSixPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "N", Asked(kContinuePrompt)));
  EXPECT_EQ(session.Last().print_jobs, 0) << "the job was offered before the PickRun ended";
  session.Send("N\r");
  ASSERT_TRUE(session.WaitForExit()) << session.Dump();
  ASSERT_EQ(session.Last().print_jobs, 1) << session.Dump();

  const std::string text = directory.path() + "/job.txt";
  ASSERT_TRUE(session.DownloadPrintJob(1, text)) << session.Failure();
  std::string sets;
  for (const PickSet& set : run.sets) sets += SetLine(set) + "\r\n";
  EXPECT_EQ(ReadFile(text), PrintedManualBytes() + sets);

  const std::string pdf = directory.path() + "/job.pdf";
  ASSERT_TRUE(session.PrintViewPdf(1, pdf)) << session.Failure();
  EXPECT_EQ(PdfPages(pdf), 2);
  std::optional<std::string> first_text = PdfPageText(pdf, 1);
  std::optional<std::string> second_text = PdfPageText(pdf, 2);
  ASSERT_TRUE(first_text && second_text);
  const std::string first = Words(*first_text);
  const std::string second = Words(*second_text);
  EXPECT_NE(first.find("PROGRAM NAME: NUMORA v1.02"), std::string::npos) << first;
  EXPECT_NE(first.find("Manual for Numora v1.02"), std::string::npos) << first;
  const std::string last_manual_line = LastTextLine(PrintedManualBytes());
  EXPECT_NE(first.find(Words(last_manual_line)), std::string::npos)
      << "the manual's last line is not on its sheet: " << last_manual_line << "\n" << first;
  EXPECT_EQ(second.find("Manual"), std::string::npos) << second;
  for (const PickSet& set : run.sets) {
    std::string line = Words(SetLine(set));
    EXPECT_NE(second.find(line.substr(1, line.size() - 2)), std::string::npos) << line << "\n" << second;
  }
}

// Each PickRun is a job of its own; a job of the manual alone is one sheet (no blank sheet after its
// form feed).
TEST_F(PagePrinter, EachPickRunIsAJobAndTheManualAloneIsOneSheet) {
  if (!HasPdfTools()) GTEST_SKIP() << "pdftotext and pdfinfo are not installed (apt-get install poppler-utils)";
  TemporaryDirectory directory;
  BrowserSession session;
  ASSERT_TRUE(session.Ready()) << session.Failure();
  ASSERT_TRUE(session.WaitForRow(1, Asked(e2e::kStartPrompt))) << session.Dump();
  ASSERT_NO_FATAL_FAILURE(Answer(session, "Y", Trimmed(kReadyPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "", Asked(kCountPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "0", Asked(kPrinterPrompt)));
  for (const char* answer : {"N", "N", "N", "N"}) session.Send(std::string(answer) + "\r");
  ASSERT_TRUE(session.WaitForText(Asked(kContinuePrompt))) << session.Dump();
  session.Send("Y\r");  // the PickRun ends: its job is offered
  ASSERT_TRUE(session.WaitUntil([&] { return session.Last().print_jobs == 1; })) << session.Dump();
  ASSERT_NO_FATAL_FAILURE(Answer(session, "1", Asked(kPrinterPrompt)));
  ASSERT_NO_FATAL_FAILURE(Answer(session, "Y", Asked(kReviewPrompt)));
  for (const char* answer : {"N", "N", "N", "N"}) session.Send(std::string(answer) + "\r");
  ASSERT_TRUE(session.WaitForExit()) << session.Dump();
  ASSERT_EQ(session.Last().print_jobs, 2) << session.Dump();

  const std::string manual_pdf = directory.path() + "/manual.pdf";
  ASSERT_TRUE(session.PrintViewPdf(1, manual_pdf)) << session.Failure();
  EXPECT_EQ(PdfPages(manual_pdf), 1);
  const std::string second_text = directory.path() + "/second.txt";
  ASSERT_TRUE(session.DownloadPrintJob(2, second_text)) << session.Failure();
  std::optional<std::string> second = ReadFile(second_text);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->starts_with(" Lotto Quick pick : ")) << *second;
  EXPECT_TRUE(second->ends_with("\r\n")) << *second;
}

}  // namespace
}  // namespace web
