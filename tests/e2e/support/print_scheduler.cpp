// The private CUPS scheduler of the printing tests, and the run of the program with its standard error kept.
#include "support/print_scheduler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Start checks these three paths before it creates anything. They are full paths because execl and
// execv do not search PATH.
constexpr char kCupsd[] = "/usr/sbin/cupsd";
constexpr char kLpadmin[] = "/usr/sbin/lpadmin";
constexpr char kLp[] = "/usr/bin/lp";

// A file that could not be opened is caught by the same test as a failed write: inserting into a
// stream that never opened leaves it in the failed state.
bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  return static_cast<bool>(file);
}

}  // namespace

// This also clears up after a Start that failed halfway, since Stop looks at the process and the
// directory separately.
PrintScheduler::~PrintScheduler() { Stop(); }

// The checks that need no cleanup come first. Once the directory exists, a failure simply returns
// and leaves directory_, and perhaps pid_, set for Stop to clear up.
bool PrintScheduler::Start(std::string& why_not) {
  if (geteuid() != 0) {
    why_not = "a private CUPS scheduler needs root here (its capture backend runs as root)";
    return false;
  }
  for (const char* tool : {kCupsd, kLpadmin, kLp}) {
    if (access(tool, X_OK) != 0) {
      why_not = std::string(tool) + " is not installed (Debian packages cups-daemon and cups-client)";
      return false;
    }
  }
  // mkdtemp replaces the six X characters in place, so this must be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/numora-cups-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    why_not = "no temporary directory for the scheduler";
    return false;
  }
  directory_ = pattern;
  // A Unix socket path must fit in 108 bytes on Linux. This one takes 33: 23 for the directory and
  // 10 for "/cups.sock".
  socket_ = directory_ + "/cups.sock";
  // The filters run as user lp and must reach the spool below this directory.
  chmod(directory_.c_str(), 0755);
  // This must come before the fork: the child opens its log in a directory made here, and cupsd
  // reads both configuration files as it starts.
  if (!WriteFiles()) {
    why_not = "the scheduler's files cannot be written in " + directory_;
    return false;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // A process group of its own, whose parent (this test) is in another: never an orphaned group, so the
    // kernel never hangs up and continues the stopped scheduler when some other process of the test's group
    // ends (which it does where the test command runs in a group that is orphaned, as in a detached job).
    setpgid(0, 0);
    int log = open((directory_ + "/log/cupsd.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(log, 1);
    dup2(log, 2);
    // With -f cupsd stays in the foreground, so pid_ remains the scheduler's own process. In the
    // background it would run under another pid, and the waits and signals sent to pid_ would miss
    // it.
    execl(kCupsd, kCupsd, "-f", "-c", (directory_ + "/etc/cupsd.conf").c_str(), "-s",
          (directory_ + "/etc/cups-files.conf").c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and the buffered output that
    // the child copied from the test process.
    _exit(127);
  }
  // A failed fork must not get as far as WaitUntilRunning, where waitpid on -1 would wait for any
  // child. After a timeout pid_ stays set, so that Stop still ends the process.
  if (pid_ < 0 || !WaitUntilRunning()) {
    std::ifstream log(directory_ + "/log/error_log");
    std::string first_line;
    std::getline(log, first_line);
    why_not = "cupsd did not start: " + first_line;
    return false;
  }
  return true;
}

// The configuration, the directories, and the capture backend: a root-owned 0700 script, so that the
// scheduler runs it as root and it may write into the jobs directory.
bool PrintScheduler::WriteFiles() {
  const std::string& d = directory_;
  // mkdir makes no parents, so "bin" has to stand before "bin/backend". It also fails on a
  // directory that exists, so this works only in a fresh directory.
  for (const char* sub : {"etc", "bin", "bin/backend", "spool", "cache", "state", "log", "jobs", "tmp"}) {
    if (mkdir((d + "/" + sub).c_str(), 0755) != 0) return false;
  }
  // The filters of a text queue run as user lp and keep their temporary files here.
  if (chmod((d + "/tmp").c_str(), 01777) != 0) return false;
  // ServerBin points at this bin directory, so the system's own filters and helpers are linked in.
  // The backend directory is a real one and holds nothing but the capture script.
  for (const char* shared : {"daemon", "filter", "driver", "notifier"}) {
    if (symlink((std::string("/usr/lib/cups/") + shared).c_str(), (d + "/bin/" + shared).c_str()) != 0) return false;
  }
  // CUPS picks the backend by the scheme of the device URI, so this file name must match the
  // "capture:/" that the queues are added with.
  const std::string backend = d + "/bin/backend/capture";
  // The script reads the file named by its sixth argument, or standard input without one. It
  // writes job 7 to .job-7 and then renames it to job-7 in the same directory, so Jobs never meets
  // a half-written job under the name it looks for.
  bool written =
      WriteText(backend, "#!/bin/sh\n"
                         "# Without arguments a backend names the devices it serves.\n"
                         "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; fi\n"
                         "cat ${6:--} > " + d + "/jobs/.job-$1 && mv " + d + "/jobs/.job-$1 " + d + "/jobs/job-$1\n") &&
      chmod(backend.c_str(), 0700) == 0 &&
      WriteText(d + "/etc/cupsd.conf", "Listen " + socket_ + "\n"
                                       "LogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                       "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                       "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n") &&
      WriteText(d + "/etc/cups-files.conf",
                "ServerRoot " + d + "/etc\nServerBin " + d + "/bin\nRequestRoot " + d + "/spool\n" +
                    "CacheDir " + d + "/cache\nStateDir " + d + "/state\nTempDir " + d + "/tmp\n" +
                    "ErrorLog " + d + "/log/error_log\nAccessLog " + d + "/log/access_log\n" +
                    "PageLog " + d + "/log/page_log\nPrintcap " + d + "/printcap\n" +
                    "DataDir /usr/share/cups\nDocumentRoot /usr/share/cups/doc-root\n" +
                    "User lp\nGroup lp\nSystemGroup root\n");
  return written;
}

bool PrintScheduler::WaitUntilRunning() {
  // A hundred rounds with pauses of 100 ms give the scheduler about ten seconds, plus the time the
  // lpstat calls take.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // An early end is noticed here and the process reaped. pid_ is then cleared, because the
    // kernel may give the number to another process, which Stop must not signal.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    // The socket file is looked for first, so that no lpstat is started before there is anything
    // to connect to.
    if (access(socket_.c_str(), F_OK) == 0 && RunCommand({"/usr/bin/lpstat", "-r"})) return true;
    std::this_thread::sleep_for(milliseconds(100));
  }
  return false;
}

// The first word must be a full path. The command's output is thrown away, so the exit status is
// all that the caller learns.
bool PrintScheduler::RunCommand(const std::vector<std::string>& words) const {
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // The variables are set after the fork and so change only the child; the test's own
    // environment stays as it was.
    setenv("CUPS_SERVER", socket_.c_str(), 1);
    setenv("HOME", directory_.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  // The test for a failed fork must come first: waitpid on -1 would take the status of any child,
  // the scheduler included.
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  // A command ended by a signal counts as failed; WEXITSTATUS means something only after a normal
  // exit.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool PrintScheduler::AddQueue(const std::string& name, bool accepting) {
  // -E after -p enables the queue and makes it accept jobs, so a rejecting queue has to be
  // switched over afterwards by cupsreject.
  if (!RunCommand({kLpadmin, "-p", name, "-E", "-v", "capture:/", "-m", "raw"})) return false;
  return accepting || RunCommand({"/usr/sbin/cupsreject", name});
}

// A printer that takes PDF as it comes: the scheduler's filters turn plain text into PDF pages for it.
constexpr char kTextQueuePpd[] =
    "*PPD-Adobe: \"4.3\"\n"
    "*FormatVersion: \"4.3\"\n"
    "*FileVersion: \"1.0\"\n"
    "*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n"
    "*PCFileName: \"NUMORATX.PPD\"\n"
    "*Manufacturer: \"NUMORA\"\n"
    "*Product: \"(NUMORA text capture)\"\n"
    "*ModelName: \"NUMORA text capture\"\n"
    "*ShortNickName: \"NUMORA text capture\"\n"
    "*NickName: \"NUMORA text capture\"\n"
    "*PSVersion: \"(3010.000) 0\"\n"
    "*LanguageLevel: \"3\"\n"
    "*ColorDevice: False\n"
    "*DefaultColorSpace: Gray\n"
    "*FileSystem: False\n"
    "*Throughput: \"1\"\n"
    "*TTRasterizer: Type42\n"
    "*cupsFilter2: \"application/vnd.cups-pdf application/pdf 0 -\"\n"
    "*OpenUI *PageSize: PickOne\n"
    "*OrderDependency: 10 AnySetup *PageSize\n"
    "*DefaultPageSize: A4\n"
    "*PageSize A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
    "*CloseUI: *PageSize\n"
    "*OpenUI *PageRegion: PickOne\n"
    "*OrderDependency: 10 AnySetup *PageRegion\n"
    "*DefaultPageRegion: A4\n"
    "*PageRegion A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
    "*CloseUI: *PageRegion\n"
    "*DefaultImageableArea: A4\n"
    "*ImageableArea A4: \"18 36 577 806\"\n"
    "*DefaultPaperDimension: A4\n"
    "*PaperDimension A4: \"595 842\"\n";

bool PrintScheduler::AddTextQueue(const std::string& name) {
  // The queue's name becomes part of a file name here, so it must not contain a slash.
  const std::string ppd = directory_ + "/" + name + ".ppd";
  return WriteText(ppd, kTextQueuePpd) && RunCommand({kLpadmin, "-p", name, "-E", "-v", "capture:/", "-P", ppd});
}

bool PrintScheduler::SetDefault(const std::string& name) { return RunCommand({kLpadmin, "-d", name}); }

void PrintScheduler::Freeze() {
  // The pid is checked because kill with -1 would signal every process this one may signal.
  // frozen_ is set only when the signal was sent.
  if (pid_ > 0 && kill(pid_, SIGSTOP) == 0) frozen_ = true;
}

void PrintScheduler::Thaw() {
  if (pid_ > 0 && frozen_) kill(pid_, SIGCONT);
  frozen_ = false;
}

std::vector<std::string> PrintScheduler::Jobs() const {
  std::vector<std::pair<int, std::string>> found;
  std::error_code error;
  // With the error code, a jobs directory that cannot be opened gives an empty list instead of an
  // exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(directory_ + "/jobs", error)) {
    std::string name = entry.path().filename().string();
    // This passes over the .job- files that the backend is still writing.
    if (name.rfind("job-", 0) != 0) continue;
    // The number is kept as an integer, so that job 10 sorts after job 9; as text, "job-10" would
    // come before "job-9".
    found.emplace_back(std::stoi(name.substr(4)), ReadFile(entry.path().string()));
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> jobs;
  for (auto& [number, bytes] : found) jobs.push_back(std::move(bytes));
  return jobs;
}

bool PrintScheduler::WaitForJobs(size_t count, milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // The jobs are counted before the clock is read, so even a timeout of zero gets one look. Each
  // round reads all the job files again.
  while (Jobs().size() < count) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(100));
  }
  return true;
}

int PrintScheduler::PageCount(const std::string& job) {
  // Each page object names its type; the page tree's own "/Type /Pages" does not count.
  int pages = 0;
  for (const char* mark : {"/Type /Page", "/Type/Page"}) {
    for (size_t at = job.find(mark); at != std::string::npos; at = job.find(mark, at + 1)) {
      // A mark at the very end of the bytes has no next character; the blank stands in for it, and
      // the mark counts as a page.
      char next = at + std::strlen(mark) < job.size() ? job[at + std::strlen(mark)] : ' ';
      if (next != 's') ++pages;
    }
  }
  return pages;
}

std::map<std::string, std::string> PrintScheduler::Environment() const {
  // These are the same two variables that RunCommand sets for its own commands, so both reach the
  // same scheduler.
  return {{"CUPS_SERVER", socket_}, {"HOME", directory_}};
}

void PrintScheduler::Stop() {
  if (pid_ > 0) {
    // A stopped process does not act on SIGTERM until it is continued, so a frozen scheduler would
    // use up the whole wait below.
    Thaw();
    kill(pid_, SIGTERM);
    bool ended = false;
    // Fifty rounds of 100 ms allow about five seconds for an orderly end before SIGKILL.
    for (int attempt = 0; attempt < 50 && !ended; ++attempt) {
      ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
      if (!ended) std::this_thread::sleep_for(milliseconds(100));
    }
    if (!ended) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  // This stands outside the process branch because a failed Start can leave a directory without a
  // process. remove_all deletes the links under bin themselves and does not follow them into
  // /usr/lib/cups.
  if (!directory_.empty()) {
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
    directory_.clear();
  }
}
