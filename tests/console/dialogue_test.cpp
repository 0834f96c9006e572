// The whole dialogue in a child process, with the answers on the keyboard and the
// screen sent to /dev/null; the child writes the option variables it was left with:
//   "lang iout method eigmethod compute printlevel scaling | maxcanon maxnoncanon"
#include "console/dialogue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "textio/channels.h"
#include "support/test_support.h"

namespace {

[[noreturn]] void run_dialogue(const std::string& answers) {
  ::dup2(::open(answers.c_str(), O_RDONLY), 0);
  ::dup2(::open("/dev/null", O_WRONLY), 1);
  channels_init();
  static workspace w;
  workspace_allocate(w, mdim);
  options o;
  int n = 0, p = 0, m = 0;
  dialogue(o, n, p, m, w);
  std::string s;
  for (int v : {o.lang, o.iout, o.method, o.eigmethod, o.compute, o.printlevel, o.scaling})
    s += std::to_string(v) + " ";
  s += "| " + std::to_string(o.maxcanon) + " " + std::to_string(o.maxnoncanon) + "\n";
  (void)!::write(2, s.data(), s.size());
  std::exit(0);
}

// A data file of n objects of k values each, all 1, after the counts line.
std::string table(const std::string& counts, int n, int k) {
  std::string s = counts + "\n";
  for (int i = 0; i < n; ++i) s += std::to_string(k > 0 ? k : 1) + "*1\n";
  return s;
}

TEST(dialogue, options_and_the_largest_numbers_of_eigenvalues) {
  const std::string unset = std::to_string(unanswered);
  const struct {
    std::string data;
    const char* answers_after_data;  // method, eigenanalysis, [computations], printing, scaling
    std::string want;
  } cases[] = {
      {table("10 5 3", 10, 8), "1\n1\n3\n0\n1\n", "2 6 1 1 3 0 1 | 3 5\n"},
      {table("10 5 3", 10, 8), "2\n2\n1\n4\n2\n", "2 6 2 2 1 4 2 | 3 4\n"},
      {table("4 8 2", 4, 10), "1\n2\n2\n2\n2\n", "2 6 1 2 2 2 2 | 2 3\n"},
      {table("4 8 2", 4, 10), "2\n1\n3\n3\n1\n", "2 6 2 1 3 3 1 | 2 3\n"},
      // without explanatory variables the computations are not asked
      {table("3 2 0", 3, 2), "1\n1\n0\n2\n", "2 6 1 1 " + unset + " 0 2 | 0 2\n"},
      {table("3 2 0", 3, 2), "2\n1\n0\n2\n", "2 6 2 1 " + unset + " 0 2 | 0 1\n"},
      {table("3 2 -1", 3, 2), "1\n1\n1\n1\n", "2 6 1 1 " + unset + " 1 1 | -1 2\n"},
      {table("2 3 1", 2, 4), "1\n1\n1\n0\n1\n", "2 6 1 1 1 0 1 | 1 1\n"},
      {table("5 1 0", 5, 1), "2\n1\n0\n1\n", "2 6 2 1 " + unset + " 0 1 | 0 0\n"},
      // the lowest explanatory count of the 32-bit range is the smallest term of the
      // canonical maximum, without wrapping
      {table("3 2 -2147483648", 3, 2), "2\n1\n0\n1\n", "2 6 2 1 " + unset + " 0 1 | -2147483648 1\n"},
      {table("3 2 -2147483648", 3, 2), "1\n1\n0\n1\n", "2 6 1 1 " + unset + " 0 1 | -2147483648 2\n"},
  };
  int count = 0;
  for (const auto& c : cases) {
    const std::string tag = "dialogue_" + std::to_string(::getpid()) + "_" + std::to_string(++count);
    const std::string data = scratch_path(tag + ".txt");
    const std::string answers = scratch_path(tag + ".answers");
    write_file(data, c.data);
    write_file(answers, "2\n1\n" + data + "\n" + c.answers_after_data);
    EXPECT_EXIT(run_dialogue(answers), testing::ExitedWithCode(0), testing::Eq(c.want))
        << "counts " << c.data.substr(0, c.data.find('\n')) << ", answers "
        << c.answers_after_data;
  }
}

// Reads count answers from the keyboard, each into a variable holding -7 before, and
// writes them to standard error.
[[noreturn]] void read_answers(const std::string& answers, int count) {
  ::dup2(::open(answers.c_str(), O_RDONLY), 0);
  channels_init();
  std::string s;
  for (int k = 0; k < count; ++k) {
    int v = -7;
    read_answer(v);
    s += (k ? " " : "") + std::to_string(v);
  }
  s += "\n";
  (void)!::write(2, s.data(), s.size());
  std::exit(0);
}

TEST(read_answer, one_integer_per_line) {
  const struct {
    const char* typed;
    int count;
    const char* want;
  } cases[] = {
      {"2\n", 1, "2\n"},
      {"  2\n\t3\n", 2, "2 3\n"},
      {"+2\n02\n-02\n", 3, "2 2 -2\n"},
      {"\n\n  \t\n3\n", 1, "3\n"},  // empty lines are not answers
      {"2,5\n4\n", 2, "2 4\n"},
      {"2 3\n4\n", 2, "2 4\n"},         // the rest of the line is discarded
      {"2x\n", 1, "2\n"},
      {"2+3\n2-1\n", 2, "2000 0\n"},
      {"3*2\n", 1, "2\n"},
      // null answers keep the value, and discard the rest of their line too
      {",\n/\n3*\n", 3, "-7 -7 -7\n"},
      {",5\n4\n", 2, "-7 4\n"},
      {"/ 5\n4\n", 2, "-7 4\n"},
      {"99999999999\n-2147483649\n2147483647\n", 3, "-2147483648 -2147483648 2147483647\n"},
      {"1\r\n2\r\n", 2, "1 2\n"},
      {"1\n2", 2, "1 2\n"},  // a last answer without a line end
  };
  int k = 0;
  for (const auto& c : cases) {
    const std::string answers =
        scratch_path("answers_" + std::to_string(::getpid()) + "_" + std::to_string(++k));
    write_file(answers, c.typed);
    EXPECT_EXIT(read_answers(answers, c.count), testing::ExitedWithCode(0), testing::Eq(c.want))
        << "typed '" << c.typed << "'";
  }
}

TEST(dialogue, report_to_a_file_in_french) {
  const std::string tag = "dialogue_fr_" + std::to_string(::getpid());
  const std::string data = scratch_path(tag + ".txt");
  const std::string report = scratch_path(tag + ".report");
  const std::string answers = scratch_path(tag + ".answers");
  write_file(data, table("3 2 1", 3, 3));
  write_file(report, std::string(500, 'x') + "\n");
  write_file(answers, "7\n1\n2\n" + report + "\n" + data + "\n1\n2\n3\n4\n2\n");
  EXPECT_EXIT(run_dialogue(answers), testing::ExitedWithCode(0),
              testing::Eq("1 7 1 2 3 4 2 | 1 2\n"));
}

}  // namespace
