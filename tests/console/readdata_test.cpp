// readdata in a child process: the keyboard gives the data file name, the screen goes
// to /dev/null, and the child writes what it read to standard error as
//   "n p m | y(1,1) y(1,2) ... ; y(2,1) ... | x(1,1) ... ; ... | outside 0"
// where "outside" sums the absolute values of every element outside the n x p and
// n x m blocks (0 when nothing was stored out of place).
#include "console/readdata.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "textio/channels.h"
#include "console/capacity.h"
#include "support/test_support.h"

namespace {

std::string number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string block(const double* a, int rows, int cols) {
  std::string s;
  for (int i = 1; i <= rows; ++i) {
    if (i > 1) s += " ;";
    for (int j = 1; j <= cols; ++j) s += " " + number(a[(j - 1) * mdim + (i - 1)]);
  }
  return s;
}

double outside(const double* a, int rows, int cols) {
  double s = 0;
  for (int j = 1; j <= mdim; ++j)
    for (int i = 1; i <= mdim; ++i)
      if (i > rows || j > cols) s += std::fabs(a[(j - 1) * mdim + (i - 1)]);
  return s;
}

[[noreturn]] void read_and_report(const std::string& answers) {
  int in = ::open(answers.c_str(), O_RDONLY);
  int null = ::open("/dev/null", O_WRONLY);
  ::dup2(in, 0);
  ::dup2(null, 1);
  channels_init();
  static double y[mdim * mdim], x[mdim * mdim];
  int n = -9, p = -9, m = -9;
  const int lang = 2, iout = 6;
  readdata(n, p, m, mdim, y, x, lang, iout);
  std::string s = std::to_string(n) + " " + std::to_string(p) + " " + std::to_string(m) + " |" +
                  block(y, n, p) + " |" + block(x, n, m) + " | outside " +
                  number(outside(y, n, p) + outside(x, n, m)) + "\n";
  (void)!::write(2, s.data(), s.size());
  std::exit(0);
}

TEST(readdata, places_each_record_in_y_and_x) {
  const struct {
    const char* data;
    const char* want;
  } cases[] = {
      {"3 2 1 three sites\n1 2 5\n3 4 6\n7 8 9\n",
       "3 2 1 | 1 2 ; 3 4 ; 7 8 | 5 ; 6 ; 9 | outside 0\n"},
      // a record over several lines; two objects on one line: the second is not read
      {"2 3 1\n1 2\n3\n4\n5 6 7 8 9 10 11\n12 13 14 15\n",
       "2 3 1 | 1 2 3 ; 5 6 7 | 4 ; 8 | outside 0\n"},
      // a slash and empty values leave the elements at 0
      {"2 3 1\n1 / 9\n2* 5 6\n", "2 3 1 | 1 0 0 ; 0 0 5 | 0 ; 6 | outside 0\n"},
      {"2 2 1\n3*0\n1,,2\n", "2 2 1 | 0 0 ; 1 0 | 0 ; 2 | outside 0\n"},
      // counts over several lines, carriage returns, exponents
      {"2\r\n1\r\n1\r\n1.5D1 -2.5-1\r\n4E-1,+.5\r\n", "2 1 1 | 15 ; 0.4 | -0.25 ; 0.5 | outside 0\n"},
      // counts the record does not give stay 0; each object still takes its line
      {"2 1 /\n9\n9\n", "2 1 0 | 9 ; 9 | ; | outside 0\n"},
      {"2,1,,\n\n4\n5\n", "2 1 0 | 4 ; 5 | ; | outside 0\n"},
      // a count of zero or less reads no values of that kind
      {"2 1 -3\n7\n8\n", "2 1 -3 | 7 ; 8 | ; | outside 0\n"},
      // as many explanatory variables as objects
      {"3 3 3\n1 2 3 4 5 6\n6*2\n3*1 3*0 extra\n",
       "3 3 3 | 1 2 3 ; 2 2 2 ; 1 1 1 | 4 5 6 ; 2 2 2 ; 0 0 0 | outside 0\n"},
  };
  for (const auto& c : cases) {
    static int count = 0;
    const std::string tag = "readdata_" + std::to_string(::getpid()) + "_" + std::to_string(++count);
    const std::string data = scratch_path(tag + ".txt");
    const std::string answers = scratch_path(tag + ".answers");
    ASSERT_LE(data.size(), 79u);
    write_file(data, c.data);
    write_file(answers, data + "\n");
    EXPECT_EXIT(read_and_report(answers), testing::ExitedWithCode(0), testing::Eq(c.want))
        << "data '" << c.data << "'";
  }
}

// Data that give no analysis end the run after the echo: fewer than two objects, no
// response variable, a value that is not a finite number.
[[noreturn]] void read_counts_only(const std::string& answers) {
  int in = ::open(answers.c_str(), O_RDONLY);
  ::dup2(in, 0);
  channels_init();
  static double y[mdim * mdim], x[mdim * mdim];
  int n = 0, p = 0, m = 0;
  readdata(n, p, m, mdim, y, x, 2, 6);
  std::exit(0);
}

TEST(readdata, refuses_data_that_give_no_analysis) {
  const struct {
    const char* data;
    const char* message;  // a pattern for the screen, where the report goes here
  } cases[] = {
      {"1 3 1\n1 2 3 4\n", " The Y matrix contains fewer than two objects \\(n < 2\\)\\.\n$"},
      {"0 5 0\n", "fewer than two objects"},
      {"-1 5 -3\n", "fewer than two objects"},
      {"1,,,\n\n", "fewer than two objects"},
      {"2 /\n9\n9\n", " The Y matrix contains no response variable \\(p < 1\\)\\.\n$"},
      {"2 0 1\n7\n8\n", "no response variable"},
      {"3 -4 0\n", "no response variable"},
      // values that are not finite numbers, named by object and variable
      {"2 2 1\n1 2 3\n4 1e999 5\n", " Value not finite for object no\\.  2, variable Y no\\.  2\n$"},
      {"2 1 2\n1 2 -1D400\n4 5 6\n", " Value not finite for object no\\.  1, variable X no\\.  2\n$"},
  };
  int count = 0;
  for (const auto& c : cases) {
    const std::string tag = "readdata_refused_" + std::to_string(::getpid()) + "_" + std::to_string(++count);
    const std::string data = scratch_path(tag + ".txt");
    const std::string answers = scratch_path(tag + ".answers");
    const std::string out = scratch_path(tag + ".out");
    write_file(data, c.data);
    write_file(answers, data + "\n");
    EXPECT_EXIT(
        {
          ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 1);
          read_counts_only(answers);
        },
        testing::ExitedWithCode(3), "");
    EXPECT_THAT(read_file(out), testing::ContainsRegex(c.message)) << "data '" << c.data << "'";
  }
}

// Row i of both matrices holds i everywhere: exit 0 when every element of the two
// mdim x mdim blocks is where it belongs.
[[noreturn]] void read_full_capacity(const std::string& answers) {
  int in = ::open(answers.c_str(), O_RDONLY);
  int null = ::open("/dev/null", O_WRONLY);
  ::dup2(in, 0);
  ::dup2(null, 1);
  channels_init();
  static double y[mdim * mdim], x[mdim * mdim];
  int n = 0, p = 0, m = 0;
  const int lang = 2, iout = 6;
  readdata(n, p, m, mdim, y, x, lang, iout);
  bool ok = n == mdim && p == mdim && m == mdim;
  for (int k = 0; k < mdim * mdim; ++k) ok = ok && y[k] == k % mdim + 1 && x[k] == k % mdim + 1;
  std::exit(ok ? 0 : 1);
}

TEST(readdata, full_capacity_is_accepted) {
  std::string text = std::to_string(mdim) + " " + std::to_string(mdim) + " " +
                     std::to_string(mdim) + "\n";
  for (int i = 1; i <= mdim; ++i) text += std::to_string(2 * mdim) + "*" + std::to_string(i) + "\n";
  const std::string tag = "readdata_full_" + std::to_string(::getpid());
  const std::string data = scratch_path(tag + ".txt");
  const std::string answers = scratch_path(tag + ".answers");
  write_file(data, text);
  write_file(answers, data + "\n");
  EXPECT_EXIT(read_full_capacity(answers), testing::ExitedWithCode(0), "");
}

}  // namespace
