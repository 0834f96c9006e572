// The CCA and CA preparation: weights, relative frequencies, Q-bar and the total
// inertia (the chi-square statistic over the grand total), the standardisation of X
// with the row weights, the printing at levels 1 and 4, and the main program's
// completion (square roots of the weights, their reciprocals, the total inertia line).
#include "analysis/transcca.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/prep_checks.h"
#include "console/dialogue.h"
#include "report/prep_report.h"

namespace {

using prep_checks::at;
using prep_checks::fresh_workspace;
using prep_checks::load;
using prep_checks::report_channel;
using prep_checks::report_of;

using prep_checks::mdim;

// The preparation and the intermediate matrices of its report.
fault prepare(workspace& w, int n, int p, int m, int printlevel = 0, int lang = 2) {
  const fault f = transcca(n, p, m, w.y, mdim, w.qbar, mdim, w.x, mdim, w.rowsum, w.rowweight,
                           w.colweight, w.grandtotal, w.total, w.colsum, w.colsumsq, w.colmean,
                           w.colsd);
  channel_sink report(report_channel);
  if (!f) report_cca_matrices(report, lang, printed_at(printlevel), n, p, m, mdim, w.qbar, w.x);
  return f;
}

// The completion and the total line.
void complete(workspace& w, int n, int p, int lang = 2) {
  complete_cca(n, p, w.rowweight, w.sqrtrowweight, w.invsqrtrowweight, w.colweight,
               w.sqrtcolweight, w.invsqrtcolweight);
  channel_sink report(report_channel);
  report_cca_total(report, lang, w.total);
}

// The 2 x 2 table (1, 3), (2, 4) with the explanatory column (1, 2).
const std::vector<std::vector<double>> small_table = {{1, 3, 1}, {2, 4, 2}};

TEST(transcca, weights_relative_frequencies_and_qbar_of_a_two_by_two_table) {
  workspace& w = fresh_workspace();
  load(w, 2, 1, small_table);
  prepare(w, 2, 2, 1);
  EXPECT_EQ(w.grandtotal, 10.0);
  EXPECT_EQ(w.rowsum[0], 4.0);
  EXPECT_EQ(w.rowsum[1], 6.0);
  EXPECT_EQ(w.rowweight[0], 0.4);
  EXPECT_EQ(w.rowweight[1], 0.6);
  EXPECT_EQ(w.colweight[0], 0.3);
  EXPECT_EQ(w.colweight[1], 0.7);
  const double f[2][2] = {{1, 3}, {2, 4}};
  const double pi[2] = {0.4, 0.6}, pj[2] = {0.3, 0.7};
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) {
      EXPECT_EQ(at(w.y, i, j), f[i - 1][j - 1] / 10) << "p(" << i << ", " << j << ")";
      const double e = pi[i - 1] * pj[j - 1];
      EXPECT_NEAR(at(w.qbar, i, j), (f[i - 1][j - 1] / 10 - e) / std::sqrt(e), 1e-16)
          << "qbar(" << i << ", " << j << ")";
    }
  // Chi-square of the table: 0.04 (1/1.2 + 1/2.8 + 1/1.8 + 1/4.2) = 0.0793651, over 10.
  EXPECT_NEAR(w.total, 0.04 * (1 / 1.2 + 1 / 2.8 + 1 / 1.8 + 1 / 4.2) / 10, 1e-16);
  // Weighted mean 1.6, weighted standard deviation sqrt(0.24) = 0.48990.
  EXPECT_NEAR(at(w.x, 1, 1), -0.6 / std::sqrt(0.24), 1e-15);
  EXPECT_NEAR(at(w.x, 2, 1), 0.4 / std::sqrt(0.24), 1e-15);
  EXPECT_NEAR(at(w.x, 1, 1), -1.22474, 5e-6);
  EXPECT_NEAR(at(w.x, 2, 1), 0.81650, 5e-6);
}

// On a larger table: the total inertia is the chi-square statistic over the grand
// total, and every standardised X column has weighted mean 0 and weighted variance 1
// (the weights p(i+) add up to 1).
TEST(transcca, total_inertia_is_chi_square_over_the_grand_total) {
  const std::vector<std::vector<double>> table = {
      {5, 0, 2, 8, 1, 2.8}, {3, 0, 4, 6, 1, 3.5}, {2, 1, 5, 4, 2, 4.3},
      {0, 2, 4, 2, 2, 4.2}, {1, 5, 3, 0, 4, 6.3}, {0, 6, 1, 1, 5, 4.0}};
  const int n = 6, p = 4, m = 2;
  workspace& w = fresh_workspace();
  load(w, p, m, table);
  prepare(w, n, p, m);

  long double grand = 0, row[6] = {}, col[4] = {};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) {
      grand += table[i][j];
      row[i] += table[i][j];
      col[j] += table[i][j];
    }
  long double chi2 = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) {
      const long double e = row[i] * col[j] / grand;
      chi2 += (table[i][j] - e) * (table[i][j] - e) / e;
    }
  EXPECT_NEAR(w.total, static_cast<double>(chi2 / grand), 1e-14);

  for (int k = 1; k <= m; ++k) {
    long double mean = 0, var = 0;
    for (int i = 1; i <= n; ++i) {
      mean += static_cast<long double>(w.rowweight[i - 1]) * at(w.x, i, k);
      var += static_cast<long double>(w.rowweight[i - 1]) * at(w.x, i, k) * at(w.x, i, k);
    }
    EXPECT_NEAR(static_cast<double>(mean), 0.0, 1e-14) << "variable " << k;
    EXPECT_NEAR(static_cast<double>(var), 1.0, 1e-14) << "variable " << k;
  }
}

const char* const printed_en =
    "\n"
    " Transformed Y matrix (Q-bar)\n"
    "\n"
    "   -0.05774   0.03780\n"
    "    0.04714  -0.03086\n"
    "\n"
    " Standardized X matrix\n"
    "\n"
    "   -1.22474\n"
    "    0.81650\n"
    "\n";

const char* const printed_fr =
    "\n"
    " Matrice Y transformee (Q-bar)\n"
    "\n"
    "   -0.05774   0.03780\n"
    "    0.04714  -0.03086\n"
    "\n"
    " Matrice X centree reduite\n"
    "\n"
    "   -1.22474\n"
    "    0.81650\n"
    "\n";

const char* const printed_ca =
    "\n"
    " Transformed Y matrix (Q-bar)\n"
    "\n"
    "   -0.05774   0.03780\n"
    "    0.04714  -0.03086\n"
    "\n";

// Unlike the RDA printing, this one opens with an empty line.
TEST(transcca, prints_qbar_and_standardised_x_at_levels_1_and_4_only) {
  const struct {
    int level, lang, m;
    const char* text;
  } cases[] = {
      {0, 2, 1, ""},         {1, 2, 1, printed_en}, {2, 2, 1, ""},
      {3, 2, 1, ""},         {4, 2, 1, printed_en}, {1, 1, 1, printed_fr},
      {4, 1, 1, printed_fr}, {1, 2, 0, printed_ca}, {2, 2, 0, ""},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE("level " + std::to_string(t.level) + ", lang " + std::to_string(t.lang) +
                 ", m = " + std::to_string(t.m));
    workspace& w = fresh_workspace();
    load(w, 2, 1, small_table);
    EXPECT_EQ(report_of([&] { prepare(w, 2, 2, t.m, t.level, t.lang); }), t.text);
  }
}

TEST(complete_cca, square_roots_of_the_weights_and_the_total_inertia_line) {
  const struct {
    int lang;
    const char* line;
  } cases[] = {
      {2, " Total inertia (total CA variance) =   0.00794\n\n"},
      {1, " Inertie totale (variance totale de l'AC) =   0.00794\n\n"},
  };
  for (const auto& t : cases) {
    workspace& w = fresh_workspace();
    load(w, 2, 1, small_table);
    prepare(w, 2, 2, 1);
    const double total = w.total;
    EXPECT_EQ(report_of([&] { complete(w, 2, 2, t.lang); }), t.line);
    EXPECT_EQ(w.total, total) << "the total inertia is not divided";
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(w.sqrtrowweight[i], std::sqrt(w.rowweight[i]));
      EXPECT_EQ(w.invsqrtrowweight[i], 1 / std::sqrt(w.rowweight[i]));
      EXPECT_EQ(w.sqrtcolweight[i], std::sqrt(w.colweight[i]));
      EXPECT_EQ(w.invsqrtcolweight[i], 1 / std::sqrt(w.colweight[i]));
    }
  }
}

}  // namespace
