// Bad data through the built program: each case ends with its message, its exit
// status, and every file as it should be afterwards.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"

namespace {

// Answers for a run with the report in rep.txt and the data in d.txt:
// English, file, rep.txt, d.txt, then method, Householder, both, level 0, scaling 1.
std::string answers(int method, bool with_compute = true) {
  return std::string("2\n2\nrep.txt\nd.txt\n") + std::to_string(method) + "\n1\n" +
         (with_compute ? "3\n" : "") + "0\n1\n";
}
std::string answers_fr(int method, bool with_compute = true) {
  return std::string("1\n2\nrep.txt\nd.txt\n") + std::to_string(method) + "\n1\n" +
         (with_compute ? "3\n" : "") + "0\n1\n";
}

// The last line of a text.
std::string last_line(const std::string& s) {
  std::size_t end = s.size();
  if (end > 0 && s[end - 1] == '\n') --end;
  std::size_t start = s.rfind('\n', end == 0 ? 0 : end - 1);
  start = start == std::string::npos ? 0 : start + 1;
  return s.substr(start, end - start);
}

struct report_case {
  const char* tag;
  std::string answers;
  std::string data;
  const char* last_report_line;  // the message, last line of the report
  bool on_stderr_too;            // a refusal of the reader: the message goes to stderr too
};

TEST(bad_data, stops_with_its_message_on_the_report) {
  const report_case cases[] = {
      // Counts that give no analysis, after the echo of the counts.
      {"one_object", answers(1, false), "1 2 0\n1 2\n",
       " The Y matrix contains fewer than two objects (n < 2).", true},
      {"no_response_fr", answers_fr(1, false), "3 0 0\n\n\n\n",
       " La matrice Y ne contient aucune variable reponse (p < 1).", true},
      // A value too large for a double.
      {"infinite_value", answers(1, false), "2 2 0\n1 2\n3 4e400\n",
       " Value not finite for object no.  2, variable Y no.  2", true},
      {"infinite_value_fr", answers_fr(1), "2 1 1\n1 2\n-1e999 4\n",
       " Valeur non finie pour objet no  2, variable Y no  1", true},
      // A correspondence analysis needs a table it can weight.
      {"ca_negative", answers(2, false), "3 2 0\n1 2\n3 -1\n-2 4\n",
       " Negative value in Y for object no.  2, variable Y no.  2", false},
      {"ca_negative_fr", answers_fr(2, false), "3 2 0\n1 2\n3 -1\n2 4\n",
       " Valeur negative dans Y pour objet no  2, variable Y no  2", false},
      {"ca_empty_row", answers(2, false), "3 2 0\n1 2\n0 0\n2 4\n",
       " Sum = 0 for object no.  2", false},
      {"ca_empty_column", answers(2), "3 3 1\n1 0 2 1\n3 0 1 2\n2 0 4 4\n",
       " Sum = 0 for variable Y no.  2", false},
      {"cca_empty_column_fr", answers_fr(2), "3 3 1\n1 0 2 1\n3 0 1 2\n2 0 4 4\n",
       " Somme nulle pour variable Y no  2", false},
      // A constant explanatory column is of zero variance even when rounding leaves
      // its computed standard deviation above 0 (0.1 is not a binary number).
      {"rda_constant_tenth", answers(1), "3 1 2\n1 0.1 5\n2 0.1 6\n4 0.1 9\n",
       " Variance = 0 for variable X no.  1", false},
      {"cca_constant_tenth", answers(2), "3 2 2\n1 0 7 0.1\n0 1 8 0.1\n1 0 9 0.1\n",
       " Variance = 0 for variable X no.  2", false},
  };
  for (const report_case& c : cases) {
    run_result r = run_program(std::string("bad_") + c.tag, c.answers, {{"d.txt", c.data}}, "rep.txt");
    EXPECT_EQ(r.status, 3) << c.tag;
    EXPECT_EQ(last_line(r.report), c.last_report_line) << c.tag;
    EXPECT_EQ(r.err, c.on_stderr_too ? std::string(c.last_report_line) + "\n" : "") << c.tag;
  }
}

TEST(bad_data, rda_accepts_what_correspondence_analysis_refuses) {
  run_result r = run_program("bad_rda_ok", answers(1, false), {{"d.txt", "3 2 0\n1 0\n0 0\n-2 0\n"}},
                             "rep.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.report.find(" Principal component analysis ***"), std::string::npos);
}

}  // namespace
