// Interrupt and termination requests sent to a running program at many moments:
// while it waits for an answer, reads, computes and writes a large report. The
// report file must hold exactly a leading part of the full report, cut at a line
// end, with the old content gone; or, before the data file is known, be untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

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
// left open and empty when answers is empty), and sends sig after delay_ms. With
// ignored, the program starts with that signal ignored (as nohup starts it).
outcome run_and_signal(const std::string& dir, const std::string& answers, int sig, int delay_ms,
                       int ignored = 0) {
  const std::string bin = program_path("canordo");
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
    if (ignored) ::signal(ignored, SIG_IGN);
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

std::string signal_text(int sig) { return sig == SIGINT ? "Interrupt\n" : "Killed\n"; }

// Equal texts; on a difference, only the sizes and the first differing place are shown
// (the reports are megabytes long).
testing::AssertionResult same_text(const std::string& got, const std::string& want) {
  if (got == want) return testing::AssertionSuccess();
  std::size_t k = 0;
  while (k < got.size() && k < want.size() && got[k] == want[k]) ++k;
  return testing::AssertionFailure() << "sizes " << got.size() << " and " << want.size()
                                     << ", first difference at byte " << k << ": '"
                                     << got.substr(k, 20) << "' for '" << want.substr(k, 20) << "'";
}

// The full report of the run that the signals interrupt, written over a longer old one,
// in a folder of its own (tests run at the same time must not share a report file).
struct interrupted_run {
  run_result full;
  std::string old_content;
  explicit interrupted_run(const std::string& tag) {
    const std::string answers = "2\n2\nrep.txt\nd.txt\n1\n1\n3\n4\n2\n";
    full = run_program(tag, answers, {{"d.txt", table(300, 300, 20)}}, "rep.txt");
    old_content.assign(full.report.size() + 4096, 'x');
  }
};

enum class ending { finished, interrupted, before_start };

// Sends sig after delay ms. The run ends at its end, or before the program started, or
// with the report a leading part of the full one.
ending interrupt_once(const interrupted_run& run, int sig, int delay) {
  const std::string& reference = run.full.report;
  write_file(run.full.dir + "/rep.txt", run.old_content);
  outcome o = run_and_signal(run.full.dir, run.full.dir + "/stdin", sig, delay);
  const std::string report = read_file(run.full.dir + "/rep.txt");
  const std::string when = "signal " + std::to_string(sig) + " after " + std::to_string(delay) + " ms";
  if (o.status == 0) {
    EXPECT_TRUE(same_text(report, reference)) << when;
    return ending::finished;
  }
  if (o.status == 128 + sig) {  // the signal came before the program had started
    EXPECT_TRUE(same_text(report, run.old_content)) << when;
    return ending::before_start;
  }
  EXPECT_EQ(o.status, 1) << when;
  EXPECT_EQ(o.err, signal_text(sig)) << when;
  if (report == run.old_content) return ending::interrupted;  // ended before the data file was opened
  EXPECT_LE(report.size(), reference.size()) << when;
  EXPECT_TRUE(same_text(report, reference.substr(0, std::min(report.size(), reference.size())))) << when;
  if (!report.empty()) {
    EXPECT_EQ(report.back(), '\n') << when;
  }
  return ending::interrupted;
}

// Sends sig at each delay; returns how many runs it ended.
int interrupt_at(const interrupted_run& run, int sig, std::initializer_list<int> delays) {
  int interrupted = 0;
  for (int delay : delays) interrupted += interrupt_once(run, sig, delay) == ending::interrupted ? 1 : 0;
  return interrupted;
}

// Whether a delay is found at which sig ends a running program: the run lasts tens of
// milliseconds on a fast machine, and its start can be as long on a loaded one, so the
// delay is searched between one that came too early and one that came too late.
bool interrupts_somewhere(const interrupted_run& run, int sig) {
  int early = 0, late = -1, delay = 30;
  for (int tries = 0; tries < 16; ++tries) {
    const ending e = interrupt_once(run, sig, delay);
    if (e == ending::interrupted) return true;
    if (e == ending::before_start) early = delay;
    else late = delay;
    if (late >= 0 && late - early <= 1) return false;
    delay = late < 0 ? 2 * delay : (early + late) / 2;
  }
  return false;
}

TEST(signals, report_is_a_leading_part_cut_at_a_line_end) {
  interrupted_run run("signals_int");
  ASSERT_EQ(run.full.status, 0);
  ASSERT_GT(run.full.report.size(), 1u << 20);
  int interrupted = 0;
  for (int sig : {SIGINT, SIGTERM})
    interrupted += interrupt_at(run, sig, {0, 1, 3, 10, 30, 60, 100, 150, 200, 300, 400, 600, 900});
  EXPECT_GT(interrupted, 0);
}

TEST(signals, every_signal_that_ends_the_process_ends_it_as_an_interrupt_does) {
  interrupted_run run("signals_other");
  ASSERT_EQ(run.full.status, 0);
  // A closing terminal, a quit key, a timer, a user signal, a processor limit, a real-
  // time signal, and faults sent from outside (an address sanitizer keeps the memory
  // faults for itself, and the program leaves them to it).
  std::vector<int> signals = {SIGHUP,  SIGQUIT,   SIGALRM,      SIGUSR1, SIGUSR2,
                              SIGXCPU, SIGVTALRM, SIGRTMIN + 3, SIGABRT};
#if !defined(__SANITIZE_ADDRESS__)
  signals.insert(signals.end(), {SIGSEGV, SIGBUS});
#endif
  for (int sig : signals) EXPECT_TRUE(interrupts_somewhere(run, sig)) << "signal " << sig;
}

TEST(signals, a_pipe_or_size_signal_and_an_ignored_hangup_let_the_run_go_on) {
  interrupted_run run("signals_go_on");
  ASSERT_EQ(run.full.status, 0);
  const std::string answers = run.full.dir + "/stdin";
  for (int sig : {SIGPIPE, SIGXFSZ}) {
    outcome o = run_and_signal(run.full.dir, answers, sig, 150);
    EXPECT_EQ(o.status, 0) << sig;
    EXPECT_TRUE(same_text(read_file(run.full.dir + "/rep.txt"), run.full.report)) << sig;
  }
  // Started under nohup, a hangup stays ignored.
  outcome o = run_and_signal(run.full.dir, answers, SIGHUP, 150, SIGHUP);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(same_text(read_file(run.full.dir + "/rep.txt"), run.full.report));
}

TEST(signals, while_waiting_for_an_answer) {
  run_result setup = run_program("signals_wait", "", {{"rep.txt", "old report\n"}});
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    outcome o = run_and_signal(setup.dir, "", sig, 200);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, signal_text(sig));
    EXPECT_EQ(read_file(setup.dir + "/rep.txt"), "old report\n");
  }
}

TEST(signals, the_screen_to_a_closed_pipe_is_a_failed_write) {
  // The report on the screen, read by a program that stops after ten bytes.
  const std::string answers = "2\n1\nd.txt\n1\n1\n3\n4\n2\n";
  const std::string dir = scratch_path("run_signals_pipe");
  std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
  write_file(dir + "/stdin", answers);
  write_file(dir + "/d.txt", table(300, 300, 20));
  const std::string cmd = "cd '" + dir + "' && bash -c \"'" + program_path("canordo") +
                          "' < stdin 2> stderr | head -c 10 > head.out; exit \\${PIPESTATUS[0]}\"";
  int st = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 2);
  const std::string err = read_file(dir + "/stderr");
  EXPECT_EQ(err.substr(0, err.find('\n')), "write: Broken pipe");
  EXPECT_EQ(read_file(dir + "/head.out"), " Langue / ");
}

}  // namespace
