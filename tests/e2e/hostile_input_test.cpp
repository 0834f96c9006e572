// Hostile input through the built program: never a crash or a hang; each run ends at
// once with its diagnostic or message, and the files are left as they should be.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "support/run_program.h"
#include "support/test_support.h"

namespace {

struct hostile_case {
  const char* tag;
  std::string answers;
  std::map<std::string, std::string> files;
  int status;
  const char* err_first_line;  // first line of standard error, or "" for none
};

std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

TEST(hostile_input, ends_at_once_with_a_diagnostic) {
  const std::string garbage = [] {
    std::string s;
    unsigned state = 7;
    for (int k = 0; k < 20000; ++k) {
      state = state * 1103515245u + 12345u;
      s += static_cast<char>(state >> 23);
    }
    return s;
  }();
  const std::string long_blanks(3 << 20, ' ');
  const std::string long_digits(1 << 20, '9');
  std::string long_record = "2 1 0\n";
  for (int k = 0; k < 200000; ++k) long_record += "1 ";
  long_record += "\n2\n";

  const hostile_case cases[] = {
      {"garbage_data", "2\n1\nd.txt\n", {{"d.txt", garbage}}, 2, "invalid number: incomprehensible list input"},
      {"nul_bytes", "2\n1\nd.txt\n", {{"d.txt", std::string(1000, '\0')}}, 2,
       "invalid number: incomprehensible list input"},
      // a folder is refused on the screen, as a file that cannot be read
      {"directory_as_data", "2\n1\n.\n", {}, 2, ""},
      {"device_as_data", "2\n1\n/dev/zero\n", {}, 2, "invalid number: incomprehensible list input"},
      {"empty_device_as_data", "2\n1\n/dev/null\n", {}, 2, "list in: end of file"},
      {"directory_as_report", "2\n2\n.\n", {}, 2, "list output start: can't write file"},
      // a report that cannot be written to the end is a failure, not a success
      {"full_device_report", "2\n2\n/dev/full\nd.txt\n1\n1\n0\n1\n", {{"d.txt", "2 1 0\n1\n2\n"}},
       2, "write: No space left on device"},
      {"report_in_missing_folder", "2\n2\nno/such/folder/rep.txt\n", {}, 2,
       "open: No such file or directory"},
      // an answer after three megabytes of blanks, then one of a million digits
      {"long_answer_lines", "2" + long_blanks + "\n" + long_digits + "\n", {}, 2, "list in: end of file"},
      {"extreme_answers", "99999999999999999999999999\n-99999999999\n2+99999999\n", {}, 2,
       "list in: end of file"},
      {"huge_exponent", "2+999999999\n", {}, 2, "exponent field: incomprehensible list input"},
      // a name of a million characters is refused, on the screen
      {"long_name_line", std::string("2\n1\n") + std::string(1 << 20, 'n') + "\n", {}, 2, ""},
      // a record running over one line of 400 000 characters; the rest of it is ignored
      {"long_data_line", "2\n1\nd.txt\n1\n1\n0\n1\n", {{"d.txt", long_record}}, 0, ""},
  };
  for (const hostile_case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    run_result r = run_program(std::string("hostile_") + c.tag, c.answers, c.files);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, c.status) << c.tag << "\n" << r.err;
    EXPECT_EQ(first_line(r.err), c.err_first_line) << c.tag;
    EXPECT_LT(seconds, 5.0) << c.tag;  // a hang, not a speed goal
  }
}

TEST(hostile_input, named_pipes_do_not_hang) {
  run_result setup = run_program("hostile_pipes", "", {});
  const std::string data_pipe = setup.dir + "/data.fifo", report_pipe = setup.dir + "/rep.fifo";
  ::mkfifo(data_pipe.c_str(), 0666);
  ::mkfifo(report_pipe.c_str(), 0666);
  // No program writes into the data pipe: its end comes at once.
  run_result data = run_program("hostile_pipes", "2\n1\ndata.fifo\n", {}, "", "canordo", false);
  EXPECT_EQ(data.status, 2);
  EXPECT_EQ(first_line(data.err), "list in: end of file");
  // No program reads the report pipe: it cannot be opened.
  run_result report = run_program("hostile_pipes", "2\n2\nrep.fifo\n", {}, "", "canordo", false);
  EXPECT_EQ(report.status, 2);
  EXPECT_EQ(first_line(report.err), "open: No such device or address");
}

}  // namespace
