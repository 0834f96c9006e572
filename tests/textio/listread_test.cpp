// The free-format reader on the data channel: each case writes a scratch file, connects
// channel 2 to it and reads records of given sizes, starting from a marker value so that
// the elements a record leaves unchanged are visible.
#include "textio/listread.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "textio/channels.h"
#include "support/test_support.h"

namespace {

constexpr double U = -7.0;  // marker: the element kept its value
constexpr int UI = -7;
const double inf = std::numeric_limits<double>::infinity();

std::string data_file(const std::string& text) {
  static int count = 0;
  // The process number keeps apart the files of tests that run at the same time.
  std::string path = scratch_path("listread_" + std::to_string(::getpid()) + "_" +
                                  std::to_string(++count) + ".txt");
  write_file(path, text);
  return path;
}

void connect(const std::string& path) {
  close_channel(2);
  open_by_name(2, path);
}

// Reads records of the given sizes as reals; all values in one list.
std::vector<double> reals(const std::string& text, std::vector<int> records) {
  connect(data_file(text));
  std::vector<double> got;
  for (int size : records) {
    std::vector<double> v(static_cast<std::size_t>(size), U);
    list_begin(2);
    for (double& x : v) list_real(x);
    list_end();
    got.insert(got.end(), v.begin(), v.end());
  }
  return got;
}

std::vector<int> ints(const std::string& text, std::vector<int> records) {
  connect(data_file(text));
  std::vector<int> got;
  for (int size : records) {
    std::vector<int> v(static_cast<std::size_t>(size), UI);
    list_begin(2);
    for (int& x : v) list_int(x);
    list_end();
    got.insert(got.end(), v.begin(), v.end());
  }
  return got;
}

// The diagnostic of a reading failure on the data channel.
std::string diagnostic(const std::string& first_line, const std::string& path) {
  return first_line + "\napparent state: unit 2 named " + path +
         "\nlast format: list io\nlately reading sequential formatted external IO\n";
}

struct real_case {
  const char* text;
  std::vector<int> records;
  std::vector<double> want;
};

TEST(list_reader, separators_and_records) {
  const real_case cases[] = {
      {"1 2 3\n", {3}, {1, 2, 3}},
      {"  1\t2   \t 3  \n", {3}, {1, 2, 3}},
      {"1\n\n  \n2\n3\n", {3}, {1, 2, 3}},
      {"1,2 , 3\t,\t4\n", {4}, {1, 2, 3, 4}},
      {"1 2\n3 4\n", {2, 2}, {1, 2, 3, 4}},
      // the rest of the line after a record is ignored; the next record starts below
      {"1 2 9 9 title\n3 4\n", {2, 2}, {1, 2, 3, 4}},
      {"1 2 3 4\n", {2}, {1, 2}},
      // a record over three lines, then the next one on the fourth
      {"1 2\n3\n4 5 9\n6 7 8 9 10\n", {5, 1}, {1, 2, 3, 4, 5, 6}},
      // text after the counts
      {"20 5 2 dune meadows\n1\n", {3, 1}, {20, 5, 2, 1}},
      // extra lines after the last record are never read
      {"1\n2\nnot data\n", {1, 1}, {1, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(reals(c.text, c.records), c.want) << "text '" << c.text << "'";
}

TEST(list_reader, null_values) {
  const real_case cases[] = {
      {",2,3\n", {3}, {U, 2, 3}},
      {"1,,3\n", {3}, {1, U, 3}},
      {"1, ,3\n", {3}, {1, U, 3}},
      {"1,,,\n", {3}, {1, U, U}},
      {"1,\n,3\n", {3}, {1, U, 3}},   // a comma after a line end is a null value
      {"1\n,3\n", {3}, {1, U, 3}},
      {"1,\n3\n", {2}, {1, 3}},       // the separator comma before a line end
      {"1 ,\n, 3\n", {3}, {1, U, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(reals(c.text, c.records), c.want) << "text '" << c.text << "'";
}

TEST(list_reader, repeat_factors) {
  const real_case cases[] = {
      {"3*0\n", {3}, {0, 0, 0}},
      {"2*1.5 4\n", {3}, {1.5, 1.5, 4}},
      {"+2*-1\n", {2}, {-1, -1}},
      {"2* 5\n", {3}, {U, U, 5}},
      {"2*\t5\n", {3}, {U, U, 5}},
      {"2*,5\n", {3}, {U, U, 5}},
      {"1 2*\n5\n", {4}, {1, U, U, 5}},
      {"2*/ 5\n", {4}, {U, U, U, U}},
      {"1, 2*, 3\n", {4}, {1, U, U, 3}},
      // copies the record does not use are dropped with the rest of the line
      {"3*1\n2\n", {2, 1}, {1, 1, 2}},
      {"1 5*2\n3\n", {3, 1}, {1, 2, 2, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(reals(c.text, c.records), c.want) << "text '" << c.text << "'";
}

TEST(list_reader, slash_ends_the_record) {
  const real_case cases[] = {
      {"1 / 5\n7\n", {3, 1}, {1, U, U, 7}},
      {"/\n1\n", {2, 1}, {U, U, 1}},
      {"1,/\n", {2}, {1, U}},
      {"1\n/ 4\n5\n", {3, 1}, {1, U, U, 5}},
  };
  for (const auto& c : cases) EXPECT_EQ(reals(c.text, c.records), c.want) << "text '" << c.text << "'";
}

TEST(list_reader, numbers) {
  const real_case cases[] = {
      {"1.5 -2.25 +3\n", {3}, {1.5, -2.25, 3}},
      {".5 5. -.5 +.5e1\n", {4}, {0.5, 5, -0.5, 5}},
      {"1.5E2 1.5e+2 1.5D2 1.5d-2\n", {4}, {150, 150, 150, 0.015}},
      {"1.5-3 1.5+3 -2.5-1 7-0\n", {4}, {0.0015, 1500, -0.25, 7}},
      {"1e0 1E-0 2d+1 0.0\n", {4}, {1, 1, 20, 0}},
      {"007.50 -000\n", {2}, {7.5, 0}},
      // the nearest double, however many digits
      {"0.1000000000000000055511151231257827021181583404541015625\n", {1}, {0.1}},
      {"123456789012345678901234567890\n", {1}, {1.2345678901234568e29}},
      // halfway between 1 and the next double: ties to even, one more digit rounds up
      {"1.00000000000000011102230246251565404236316680908203125\n", {1}, {1.0}},
      {"1.000000000000000111022302462515654042363166809082031250001\n", {1}, {1.0000000000000002}},
      {"100000000000000011102230246251565404236316680908203125D-53\n", {1}, {1.0}},
      {"1e99999999 -1d99999999 1e-99999999\n", {3}, {inf, -inf, 0}},
      // a number ends at a character that cannot continue it
      {"2x\n", {1}, {2}},
      {"2.5a 9\n", {1}, {2.5}},
  };
  for (const auto& c : cases) EXPECT_EQ(reals(c.text, c.records), c.want) << "text '" << c.text << "'";
}

TEST(list_reader, carriage_return_before_line_feed) {
  const real_case cases[] = {
      {"1 2\r\n3 4\r\n", {2, 2}, {1, 2, 3, 4}},
      {"1\r\n2\r\n\r\n3\r\n", {3}, {1, 2, 3}},
      {"1 2 title\r\n3\r\n", {1, 1}, {1, 3}},
      {"1,\r\n,3\r\n", {3}, {1, U, 3}},
      {"1 2*\r\n5\r\n", {4}, {1, U, U, 5}},
      {"1 /\r\n2\r\n", {2, 1}, {1, U, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(reals(c.text, c.records), c.want) << "text '" << c.text << "'";
}

TEST(list_reader, values_across_the_read_buffer) {
  // Blanks push the values onto the edge of the 64 KiB blocks in which the file is read,
  // so that a number, or a carriage return and its line feed, is split between blocks.
  for (int pad = 65530; pad <= 65540; ++pad) {
    std::string text = std::string(static_cast<std::size_t>(pad), ' ') + "1.25\r\n-3\r\n4\r\n";
    EXPECT_EQ(reals(text, {2, 1}), (std::vector<double>{1.25, -3, 4})) << "blanks " << pad;
  }
}

TEST(list_reader, integers) {
  const struct {
    const char* text;
    std::vector<int> records;
    std::vector<int> want;
  } cases[] = {
      {"3 2 1\n", {3}, {3, 2, 1}},
      {"007 +5 -5 -0\n", {4}, {7, 5, -5, 0}},
      {"2+3 2-3 25-1 -25-1 0+5\n", {5}, {2000, 0, 2, -2, 0}},
      {"2147483647 -2147483647\n", {2}, {INT_MAX, -INT_MAX}},
      {"-2147483648\n", {1}, {INT_MIN}},
      {"2147483648 99999999999 -99999999999 1+10\n", {4}, {INT_MIN, INT_MIN, INT_MIN, INT_MIN}},
      {"000000000000000000012\n", {1}, {12}},
      {"2x\n", {1}, {2}},
      {"2 3\n4\n", {1, 1}, {2, 4}},
      {"3*7\n", {3}, {7, 7, 7}},
      {"1,,3\n", {3}, {1, UI, 3}},
      {"2*\n", {2}, {UI, UI}},
      {"5 /\n", {3}, {5, UI, UI}},
      {"10 3\n2 comment\n", {3}, {10, 3, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(ints(c.text, c.records), c.want) << "text '" << c.text << "'";
}

TEST(list_reader, a_name_with_trailing_blanks_opens_the_same_file) {
  std::string path = data_file("4 5\n");
  connect(path + "     ");
  int a = 0, b = 0;
  list_begin(2);
  list_int(a);
  list_int(b);
  list_end();
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 5);
}

// Reads records of the given sizes from the file and ends the process with status 0.
[[noreturn]] void read_then_exit(const std::string& path, bool integer, std::vector<int> records) {
  connect(path);
  for (int size : records) {
    double r = 0;
    int i = 0;
    list_begin(2);
    for (int k = 0; k < size; ++k) integer ? list_int(i) : list_real(r);
    list_end();
  }
  std::exit(0);
}

// Reading failures end the run with the diagnostic on standard error and status 2.
TEST(list_reader_failure, ends_the_run_with_the_diagnostic) {
  const struct {
    const char* text;
    bool integer;
    int values;  // values read in the first record
    const char* first_line;
  } cases[] = {
      {"1 2\n", false, 3, "list in: end of file"},
      {"1 2\n\n  \n", false, 3, "list in: end of file"},
      {"", true, 1, "list in: end of file"},
      {"1,\n", false, 3, "list in: end of file"},
      {"1 x 3\n", false, 3, "invalid number: incomprehensible list input"},
      {"'a'\n", false, 1, "invalid number: incomprehensible list input"},
      {"- 1\n", false, 1, "invalid number: incomprehensible list input"},
      {"+\n", true, 1, "invalid number: incomprehensible list input"},
      {".\n", false, 1, "invalid number: incomprehensible list input"},
      {"abc\n", true, 1, "invalid number: incomprehensible list input"},
      {"0*5\n", false, 1, "bad repetition count: incomprehensible list input"},
      {"-2*5\n", false, 1, "bad repetition count: incomprehensible list input"},
      {"00*\n", true, 1, "bad repetition count: incomprehensible list input"},
      {"1.0\n", true, 1, "invalid integer: read unexpected character"},
      {"1.\n", true, 1, "invalid integer: read unexpected character"},
      {".5\n", true, 1, "invalid integer: read unexpected character"},
      {"1e0\n", true, 1, "invalid integer: read unexpected character"},
      {"1E5\n", true, 1, "invalid integer: read unexpected character"},
      {"2d0\n", true, 1, "invalid integer: read unexpected character"},
      {"3 2.0 1\n", true, 3, "invalid integer: read unexpected character"},
      {"2+\n", true, 1, "exponent field: incomprehensible list input"},
      {"2+x\n", true, 1, "exponent field: incomprehensible list input"},
      {"1.5e\n", false, 1, "exponent field: incomprehensible list input"},
      {"1.5e+\n", false, 1, "exponent field: incomprehensible list input"},
      {"1.5D-x\n", false, 1, "exponent field: incomprehensible list input"},
      {"1.5-\n", false, 1, "exponent field: incomprehensible list input"},
      {"1e100000000\n", false, 1, "exponent field: incomprehensible list input"},
      {"2+100000000\n", true, 1, "exponent field: incomprehensible list input"},
  };
  for (const auto& c : cases) {
    std::string path = data_file(c.text);
    EXPECT_EXIT(read_then_exit(path, c.integer, {c.values}), testing::ExitedWithCode(2),
                testing::Eq(diagnostic(c.first_line, path)))
        << "text '" << c.text << "'";
  }
}

TEST(list_reader_failure, last_line_without_line_end) {
  const struct {
    const char* text;
    std::vector<int> records;
    const char* first_line;
  } cases[] = {
      // the record that ends on the last line reads well; the next read fails at its start
      {"2 1 0", {3, 0}, "read start: end of file"},
      {"2 1 0", {3, 2}, "read start: end of file"},
      // also when the rest of the line had to be discarded first
      {"1 2 extra", {1, 1}, "read start: end of file"},
      // a last line that ends inside the record: the end of the file is met seeking a value
      {"1 2", {3}, "list in: end of file"},
  };
  for (const auto& c : cases) {
    std::string path = data_file(c.text);
    EXPECT_EXIT(read_then_exit(path, false, c.records), testing::ExitedWithCode(2),
                testing::Eq(diagnostic(c.first_line, path)))
        << "text '" << c.text << "'";
  }
  // Without a further read, the last record is read without complaint.
  std::string path = data_file("2 1 0");
  EXPECT_EXIT(read_then_exit(path, true, {3}), testing::ExitedWithCode(0), testing::Eq(""));
}

TEST(open_by_name_failure, null_name_and_impossible_file) {
  EXPECT_EXIT(
      {
        close_channel(2);
        open_by_name(2, std::string(79, ' '));
      },
      testing::ExitedWithCode(2),
      testing::Eq(std::string("open: null file name\napparent state: unit 2 (unnamed)\n"
                              "lately reading sequential formatted external IO\n")));
  EXPECT_EXIT(
      {
        close_channel(2);
        open_by_name(2, "/nonexistent-folder/data.txt");
      },
      testing::ExitedWithCode(2),
      testing::Eq(std::string("open: No such file or directory\napparent state: unit 2 (unnamed)\n"
                              "lately reading sequential formatted external IO\n")));
}

TEST(open_by_name, a_missing_data_file_is_not_created) {
  std::string path = scratch_path("listread_missing_" + std::to_string(::getpid()) + ".txt");
  std::remove(path.c_str());
  EXPECT_EXIT(connect(path), testing::ExitedWithCode(2),
              testing::Eq(std::string("open: No such file or directory\napparent state: unit 2 (unnamed)\n"
                                      "lately reading sequential formatted external IO\n")));
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

}  // namespace
