// Data whose sums overflow inside the analysis, through the built program: each gets
// its own message naming what overflowed, in the report's language, and status 3.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"

namespace {

// Drives the built program over a table of small data sets, once per language, and compares the
// tail of each report with the expected text. Each input is itself a finite double; the overflow
// arises in the arithmetic: 1e200 squared would be 1e400, and 1e308 + 1e308 is 2e308, both past
// the largest double, about 1.8e308.
TEST(overflow_messages, name_what_overflowed_and_stop_the_run) {
  const struct {
    const char* what;
    int method;
    const char* data;
    const char* en;
    const char* fr;
  } cases[] = {
      {"squares of Y", 1, "3 1 0\n1e200\n-1e200\n3e200\n",
       " Sum of squares of Y not finite (overflow)\n",
       " Somme des carres de Y non finie (depassement)\n"},
      {"variance of X", 1, "3 1 2\n1 1 1e200\n2 2 2e200\n4 3 3e200\n",
       " Variance not finite (overflow) for variable X no.  2\n",
       " Variance non finie (depassement) pour variable X no  2\n"},
      {"row sum of Y", 2, "2 2 0\n1e308 1e308\n1 1\n",
       " Sum not finite (overflow) for object no.  1\n",
       " Somme non finie (depassement) pour objet no  1\n"},
      {"total inertia", 2, "2 2 0\n1 1e-200\n1e-200 1e-200\n",
       " Total inertia not finite (overflow)\n", " Inertie totale non finie (depassement)\n"},
      {"weighted variance of X", 2, "3 2 1\n1 2 1e200\n2 1 2e200\n1 1 3e200\n",
       " Variance not finite (overflow) for variable X no.  1\n",
       " Variance non finie (depassement) pour variable X no  1\n"},
  };
  for (const auto& t : cases)
    for (int lang : {1, 2}) {
      const std::string answers = std::to_string(lang) + "\n2\nreport.txt\ndata.txt\n" +
                                  std::to_string(t.method) + "\n1\n3\n0\n1\n";
      const run_result r = run_program("overflow", answers, {{"data.txt", t.data}}, "report.txt");
      // Language 1 is French, the same number that heads the answers.
      const std::string message = lang == 1 ? t.fr : t.en;
      EXPECT_EQ(r.status, 3) << t.what;
      // The subtraction below is unsigned: a report shorter than the message would wrap it round
      // and make substr throw. A failure here leaves the whole test, so later cases do not run.
      ASSERT_GE(r.report.size(), message.size()) << t.what;
      // Matching the end of the report also proves that nothing is written after the message.
      EXPECT_EQ(r.report.substr(r.report.size() - message.size()), message)
          << t.what << ", lang " << lang << ":\n" << r.report;
      EXPECT_EQ(r.report.find("Variance = 0"), std::string::npos) << t.what;
      EXPECT_EQ(r.screen.find("End of the program"), std::string::npos) << t.what;
    }
}

}  // namespace
