// Interrupt and termination requests sent to a running program at many moments:
// while it waits for an answer, reads, computes and writes a large report. The
// report file must hold exactly a leading part of the full report, cut at a line
// end, with the old content gone; or, before the data file is known, be untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/run_program.h"
#include "support/test_support.h"

namespace {

// A seeded table of non-negative abundances with no empty row or column.
std::string table(int n, int p, int m) {
  unsigned long long state = 12345;
  auto next = [&]() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state >> 33) % 1000);
  };
  std::string s = std::to_string(n) + " " + std::to_string(p) + " " + std::to_string(m) + "\n";
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= p; ++j) s += std::to_string(next() % 7 + (j == i % p + 1)) + " ";
    for (int k = 1; k <= m; ++k) s += std::to_string(next()) + ".25 ";
    s += "\n";
  }
  return s;
}

struct outcome {
  int status;
  std::string err;
};

// Runs the program in dir with stdin from the file named answers (or from a pipe
// left open and empty when answers is empty), and sends sig after delay_ms.
outcome run_and_signal(const std::string& dir, const std::string& answers, int sig, int delay_ms) {
  const std::string bin = std::string(std::getenv("CANORDO_BUILD_DIR")) + "/canordo";
  int quiet[2];
  if (::pipe(quiet) != 0) return {-1, ""};
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(120);
    if (answers.empty())
      ::dup2(quiet[0], 0);
    else
      ::dup2(::open(answers.c_str(), O_RDONLY), 0);
    ::dup2(::open("/dev/null", O_WRONLY), 1);
    ::dup2(::open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0666), 2);
    ::close(quiet[1]);
    ::execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(quiet[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  ::kill(pid, sig);
  int st = 0;
  ::waitpid(pid, &st, 0);
  ::close(quiet[1]);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), read_file(dir + "/stderr")};
}

TEST(signals, report_is_a_leading_part_cut_at_a_line_end) {
  const std::string answers = "2\n2\nrep.txt\nd.txt\n1\n1\n3\n4\n2\n";
  run_result full = run_program("signals", answers, {{"d.txt", table(300, 300, 20)}}, "rep.txt");
  ASSERT_EQ(full.status, 0);
  const std::string& reference = full.report;
  ASSERT_GT(reference.size(), 1u << 20);
  const std::string old_content(reference.size() + 4096, 'x');

  int interrupted = 0;
  for (int delay : {0, 1, 3, 10, 30, 60, 100, 150, 200, 300, 400, 600, 900}) {
    for (int sig : {SIGINT, SIGTERM}) {
      write_file(full.dir + "/rep.txt", old_content);
      outcome o = run_and_signal(full.dir, full.dir + "/stdin", sig, delay);
      const std::string report = read_file(full.dir + "/rep.txt");
      const std::string when = "signal " + std::to_string(sig) + " after " + std::to_string(delay) + " ms";
      if (o.status == 0) {
        EXPECT_EQ(report, reference) << when;
        continue;
      }
      if (o.status == 128 + sig) {  // the signal came before the program had started
        EXPECT_EQ(report, old_content) << when;
        continue;
      }
      ++interrupted;
      EXPECT_EQ(o.status, 1) << when;
      EXPECT_EQ(o.err, sig == SIGINT ? "Interrupt\n" : "Killed\n") << when;
      if (report == old_content) continue;  // ended before the data file was opened
      ASSERT_LE(report.size(), reference.size()) << when;
      EXPECT_EQ(report, reference.substr(0, report.size())) << when;
      if (!report.empty()) {
        EXPECT_EQ(report.back(), '\n') << when;
      }
    }
  }
  EXPECT_GT(interrupted, 0);
}

TEST(signals, while_waiting_for_an_answer) {
  run_result setup = run_program("signals_wait", "", {{"rep.txt", "old report\n"}});
  for (int sig : {SIGINT, SIGTERM}) {
    outcome o = run_and_signal(setup.dir, "", sig, 200);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, sig == SIGINT ? "Interrupt\n" : "Killed\n");
    EXPECT_EQ(read_file(setup.dir + "/rep.txt"), "old report\n");
  }
}

}  // namespace
