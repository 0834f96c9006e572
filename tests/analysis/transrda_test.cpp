// The RDA and PCA preparation: centring of Y and its total sum of squares, the
// standardisation of X, the printing at levels 1 and 4, the main program's
// completion (total line, total variance, weights, qbar) and the zero-variance stop.
#include "analysis/transrda.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/prep_checks.h"
#include "console/dialogue.h"
#include "report/prep_report.h"
#include "support/run_program.h"

namespace {

using prep_checks::at;
using prep_checks::fresh_workspace;
using prep_checks::load;
using prep_checks::report_of;
using prep_checks::report_channel;

using prep_checks::mdim;

// The preparation and the intermediate matrices of its report.
fault prepare(workspace& w, int n, int p, int m, int printlevel = 0, int lang = 2) {
  const fault f = transrda(n, p, m, w.y, mdim, w.x, mdim, w.total, w.colsum, w.colsumsq,
                           w.colmean, w.colsd);
  channel_sink report(report_channel);
  if (!f) report_rda_matrices(report, lang, printed_at(printlevel), n, p, m, mdim, w.y, w.x);
  return f;
}

// The completion and the total line.
void complete(workspace& w, int n, int p, int lang = 2) {
  complete_rda(n, p, w.y, mdim, w.qbar, mdim, w.total, w.total_ss, w.rowweight,
               w.sqrtrowweight);
  channel_sink report(report_channel);
  report_rda_total(report, lang, w.total_ss, w.total);
}

// Y = (1, 4), (2, 4), (3, 4), (6, 4): the first column centres to -2, -1, 0, 3 (sum of
// squares 14), the constant second column to zeros, which is accepted.
const std::vector<std::vector<double>> four_objects = {
    {1, 4, 1}, {2, 4, 2}, {3, 4, 3}, {6, 4, 4}};

TEST(transrda, centres_y_and_sums_the_squares_of_the_centred_values) {
  workspace& w = fresh_workspace();
  load(w, 2, 1, four_objects);
  report_of([&] { prepare(w, 4, 2, 1); });
  const double centred[] = {-2, -1, 0, 3};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(at(w.y, i, 1), centred[i - 1]) << "object " << i;
    EXPECT_EQ(at(w.y, i, 2), 0.0) << "object " << i;
  }
  EXPECT_EQ(w.total, 14.0);
}

// Mean 0 and standard deviation 1 with divisor n - 1, against a two-pass calculation
// in long double.
TEST(transrda, standardises_x_with_divisor_n_minus_1) {
  const std::vector<std::vector<double>> columns = {
      {1, 2, 3},                              // becomes -1, 0, 1 exactly
      {1, 2, 3, 4},                           // -1.16190 -0.38730 0.38730 1.16190
      {2.8, 3.5, 4.3, 4.2, 6.3, 4.0, -1.25},  // unequal values, one negative
      {10, 11, 13},                           // mean away from 0
  };
  for (const auto& c : columns) {
    const int n = static_cast<int>(c.size());
    SCOPED_TRACE("n = " + std::to_string(n) + ", first value " + std::to_string(c[0]));
    workspace& w = fresh_workspace();
    for (int i = 1; i <= n; ++i) at(w.x, i, 1) = c[i - 1];
    prepare(w, n, 1, 1);
    long double mean = 0, ss = 0;
    for (double v : c) mean += v;
    mean /= n;
    for (double v : c) ss += (v - mean) * (v - mean);
    const long double sd = std::sqrt(ss / (n - 1));
    for (int i = 1; i <= n; ++i)
      EXPECT_NEAR(at(w.x, i, 1), static_cast<double>((c[i - 1] - mean) / sd), 1e-9)
          << "object " << i;
  }
  workspace& w = fresh_workspace();
  load(w, 0, 1, {{1}, {2}, {3}});
  prepare(w, 3, 0, 1);
  EXPECT_EQ(at(w.x, 1, 1), -1.0);
  EXPECT_EQ(at(w.x, 2, 1), 0.0);
  EXPECT_EQ(at(w.x, 3, 1), 1.0);
}

const char* const printed_en =
    " Centred matrix Y\n"
    "\n"
    "   -2.00000   0.00000\n"
    "   -1.00000   0.00000\n"
    "    0.00000   0.00000\n"
    "    3.00000   0.00000\n"
    "\n"
    " Standardized X matrix\n"
    "\n"
    "   -1.16190\n"
    "   -0.38730\n"
    "    0.38730\n"
    "    1.16190\n"
    "\n";

const char* const printed_fr =
    " Matrice Y centree\n"
    "\n"
    "   -2.00000   0.00000\n"
    "   -1.00000   0.00000\n"
    "    0.00000   0.00000\n"
    "    3.00000   0.00000\n"
    "\n"
    " Matrice X centree reduite\n"
    "\n"
    "   -1.16190\n"
    "   -0.38730\n"
    "    0.38730\n"
    "    1.16190\n"
    "\n";

// Only the centred Y when there is no X.
const char* const printed_pca =
    " Centred matrix Y\n"
    "\n"
    "   -2.00000   0.00000\n"
    "   -1.00000   0.00000\n"
    "    0.00000   0.00000\n"
    "    3.00000   0.00000\n"
    "\n";

TEST(transrda, prints_centred_y_and_standardised_x_at_levels_1_and_4_only) {
  const struct {
    int level, lang, m;
    const char* text;
  } cases[] = {
      {0, 2, 1, ""},         {1, 2, 1, printed_en}, {2, 2, 1, ""},
      {3, 2, 1, ""},         {4, 2, 1, printed_en}, {1, 1, 1, printed_fr},
      {4, 1, 1, printed_fr}, {4, 2, 0, printed_pca}, {3, 2, 0, ""},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE("level " + std::to_string(t.level) + ", lang " + std::to_string(t.lang) +
                 ", m = " + std::to_string(t.m));
    workspace& w = fresh_workspace();
    load(w, 2, 1, four_objects);
    EXPECT_EQ(report_of([&] { prepare(w, 4, 2, t.m, t.level, t.lang); }), t.text);
  }
}

// The total line shows the sum of squares and the variance; total then holds the
// variance, every row weight is 1 and qbar is a copy of the centred Y.
TEST(complete_rda, writes_the_total_line_and_fills_weights_and_qbar) {
  const struct {
    int lang;
    const char* line;
  } cases[] = {
      {2, " Total inertia =  14.00000   Total variance =   4.66667\n\n"},
      {1, " Inertie totale =  14.00000   Variance totale =   4.66667\n\n"},
  };
  for (const auto& t : cases) {
    workspace& w = fresh_workspace();
    load(w, 2, 1, four_objects);
    for (int i = 1; i <= 5; ++i) w.rowweight[i - 1] = w.sqrtrowweight[i - 1] = -7;
    prepare(w, 4, 2, 1);
    EXPECT_EQ(report_of([&] { complete(w, 4, 2, t.lang); }), t.line);
    EXPECT_EQ(w.total, 14.0 / 3);
    for (int i = 1; i <= 4; ++i) {
      EXPECT_EQ(w.rowweight[i - 1], 1.0);
      EXPECT_EQ(w.sqrtrowweight[i - 1], 1.0);
      for (int j = 1; j <= 2; ++j) EXPECT_EQ(at(w.qbar, i, j), at(w.y, i, j));
    }
    EXPECT_EQ(w.rowweight[4], -7.0) << "only the n weights are set";
  }
}

// Through the program: the total line of Y = 1, 2, 3, 6.
TEST(transrda, total_line_of_the_program_for_y_1_2_3_6) {
  run_result r = run_program("prep_total_1236", "2\n2\nreport.txt\ndata.txt\n1\n1\n0\n1\n",
                             {{"data.txt", "4 1 0\n1\n2\n3\n6\n"}}, "report.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.report.find("\n\n Total inertia =  14.00000   Total variance =   4.66667\n\n"
                          "         *** Principal component analysis ***\n"),
            std::string::npos)
      << r.report;
}

// An explanatory variable that holds one value for every object: the message names
// the first such variable, the run stops with status 3 and nothing follows in the
// report, not even the total line.
TEST(transrda, zero_variance_stops_the_run_at_the_first_constant_variable) {
  // X variables 2 and 3 are constant; Y is a table of counts, so CCA takes it too.
  const char* data =
      "3 2 3\n"
      "1 2 1 3 5\n"
      "2 2 2 3 5\n"
      "4 1 3 3 5\n";
  const struct {
    int method, lang;
    const char* message;
  } cases[] = {
      {1, 2, "\n Variance = 0 for variable X no.  2\n"},
      {1, 1, "\n Variance nulle pour variable X no  2\n"},
      {2, 2, "\n Variance = 0 for variable X no.  2\n"},
      {2, 1, "\n Variance nulle pour variable X no  2\n"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE("method " + std::to_string(t.method) + ", lang " + std::to_string(t.lang));
    const std::string answers = std::to_string(t.lang) + "\n2\nreport.txt\ndata.txt\n" +
                                std::to_string(t.method) + "\n1\n3\n4\n1\n";
    run_result r = run_program("prep_zero_variance_" + std::to_string(t.method) +
                                   std::to_string(t.lang),
                               answers, {{"data.txt", data}}, "report.txt");
    EXPECT_EQ(r.status, 3);
    const std::string message = t.message;
    EXPECT_EQ(r.err, message.substr(1)) << "the report is a file: the message is on stderr too";
    ASSERT_GE(r.report.size(), message.size());
    EXPECT_EQ(r.report.substr(r.report.size() - message.size()), message) << r.report;
    EXPECT_EQ(r.report.find(" Tota"), std::string::npos);
    EXPECT_EQ(r.report.find(" Inertie"), std::string::npos);
    EXPECT_EQ(r.screen.find("Variance"), std::string::npos) << "not on the screen";
    EXPECT_EQ(r.screen.find("End of the program"), std::string::npos);
  }
}

}  // namespace
