// A private CUPS scheduler for the printing tests: its own configuration, spool, cache, state and socket
// in a temporary directory, raw queues whose backend (the test's own) keeps each job's bytes in a file,
// and CUPS_SERVER pointing at it while it runs; stopped and removed with everything in it at the end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "support/program_run.h"

class PrintScheduler {
 public:
  PrintScheduler() = default;
  ~PrintScheduler();
  PrintScheduler(const PrintScheduler&) = delete;
  PrintScheduler& operator=(const PrintScheduler&) = delete;

  // Starts the scheduler; false and why (for the test's skip) when it cannot run on this machine.
  bool Start(std::string& why_not);

  // Adds a raw queue that keeps its jobs; a rejecting one refuses every job.
  bool AddQueue(const std::string& name, bool accepting = true);
  // Adds a text queue: plain text goes through the scheduler's text filter, which makes the pages, and the
  // queue keeps each job as the PDF the filter made.
  bool AddTextQueue(const std::string& name);
  // Makes the queue the scheduler's default.
  bool SetDefault(const std::string& name);
  // Stops the scheduler's process in its tracks (SIGSTOP), and lets it go on again.
  void Freeze();
  void Thaw();

  // The bytes of every job printed so far, in the order the jobs were sent.
  std::vector<std::string> Jobs() const;
  // Waits until at least count jobs have been printed; false when the time ran out first.
  bool WaitForJobs(size_t count, std::chrono::milliseconds timeout = std::chrono::milliseconds(15000)) const;

  // The number of pages of a job of a text queue (a PDF).
  static int PageCount(const std::string& job);

  // The scheduler's socket, as CUPS_SERVER names it.
  const std::string& server() const { return socket_; }
  // The environment for a program that prints through it.
  std::map<std::string, std::string> Environment() const;

 private:
  bool WriteFiles();
  bool WaitUntilRunning();
  // Runs a CUPS command against this scheduler; true when it exits with status 0.
  bool RunCommand(const std::vector<std::string>& words) const;
  void Stop();

  std::string directory_;
  std::string socket_;
  pid_t pid_ = -1;
  bool frozen_ = false;
};

