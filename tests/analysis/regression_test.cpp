// The regression of the prepared matrix on the standardised X: the worked example,
// weighted least squares against an independent solution, the residuals orthogonal
// to D^(1/2) X, the copy when there is no X, the printing at levels 2 and 4, and the
// stop on a negative number of explanatory variables.
#include "analysis/regression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/prep_checks.h"
#include "analysis/transcca.h"
#include "analysis/transrda.h"
#include "console/dialogue.h"
#include "report/prep_report.h"
#include "support/recording_policy.h"

namespace {

using prep_checks::at;
using prep_checks::fresh_workspace;
using prep_checks::load;
using prep_checks::report_channel;
using prep_checks::report_of;

// The preparation of the method, as the driver runs it, with its report lines
// discarded into a scratch file.
using prep_checks::mdim;

// The preparation of the method, as the driver runs it.
void prepare(workspace& w, int method, int n, int p, int m) {
  if (method == 1) {
    ASSERT_FALSE(transrda(n, p, m, w.y, mdim, w.x, mdim, w.total, w.colsum, w.colsumsq,
                          w.colmean, w.colsd));
    complete_rda(n, p, w.y, mdim, w.qbar, mdim, w.total, w.total_ss, w.rowweight,
                 w.sqrtrowweight);
  } else {
    ASSERT_FALSE(transcca(n, p, m, w.y, mdim, w.qbar, mdim, w.x, mdim, w.rowsum, w.rowweight,
                          w.colweight, w.grandtotal, w.total, w.colsum, w.colsumsq, w.colmean,
                          w.colsd));
    complete_cca(n, p, w.rowweight, w.sqrtrowweight, w.invsqrtrowweight, w.colweight,
                 w.sqrtcolweight, w.invsqrtcolweight);
  }
}

// The regression and the matrices of its report at the print level.
std::string regress(workspace& w, int n, int p, int m, int printlevel = 0, int lang = 2) {
  return report_of([&] {
    regression(n, p, m, w);
    channel_sink report(report_channel);
    if (m > 0) report_regression(report, lang, printed_at(printlevel), n, p, mdim, w.yhat, w.yres);
  });
}

// RDA with X = (1, 2, 3) and Y = (1, 3, 2): x = (-1, 0, 1), qbar = (-1, 1, 0), X'X = 2,
// B = 0.5, Y-hat = (-0.5, 0, 0.5), Yres = (-0.5, 1, -0.5).
const std::vector<std::vector<double>> three_objects = {{1, 1}, {3, 2}, {2, 3}};

TEST(regression, worked_example_of_three_objects) {
  workspace& w = fresh_workspace();
  load(w, 1, 1, three_objects);
  prepare(w, 1, 3, 1, 1);
  regress(w, 3, 1, 1);
  const double x[] = {-1, 0, 1}, yhat[] = {-0.5, 0, 0.5}, yres[] = {-0.5, 1, -0.5};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(at(w.f, 1, i), x[i - 1]) << "f = X', object " << i;
    EXPECT_NEAR(at(w.yhat, i, 1), yhat[i - 1], 1e-15) << "object " << i;
    EXPECT_NEAR(at(w.yres, i, 1), yres[i - 1], 1e-15) << "object " << i;
  }
  EXPECT_NEAR(at(w.inverse, 1, 1), 0.5, 1e-16);
  EXPECT_NEAR(at(w.z, 1, 1), 0.5, 1e-16) << "B";
}

const char* const printed_en =
    " Matrix Y-hat (fitted values)\n"
    "\n"
    "   -0.50000\n"
    "    0.00000\n"
    "    0.50000\n"
    "\n"
    " Matrix Yres (residuals)\n"
    "\n"
    "   -0.50000\n"
    "    1.00000\n"
    "   -0.50000\n"
    "\n";

const char* const printed_fr =
    " Matrice Y-chapeau (prevue par les regressions)\n"
    "\n"
    "   -0.50000\n"
    "    0.00000\n"
    "    0.50000\n"
    "\n"
    " Matrice Yres (residus)\n"
    "\n"
    "   -0.50000\n"
    "    1.00000\n"
    "   -0.50000\n"
    "\n";

TEST(regression, prints_yhat_and_yres_at_levels_2_and_4_only) {
  const struct {
    int level, lang;
    const char* text;
  } cases[] = {
      {0, 2, ""}, {1, 2, ""}, {2, 2, printed_en}, {3, 2, ""}, {4, 2, printed_en},
      {2, 1, printed_fr}, {4, 1, printed_fr},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE("level " + std::to_string(t.level) + ", lang " + std::to_string(t.lang));
    workspace& w = fresh_workspace();
    load(w, 1, 1, three_objects);
    prepare(w, 1, 3, 1, 1);
    EXPECT_EQ(regress(w, 3, 1, 1, t.level, t.lang), t.text);
  }
}

// Solves the m x m system a b = r by Gaussian elimination with partial pivoting in
// long double (m is small here).
std::vector<long double> solve(std::vector<std::vector<long double>> a, std::vector<long double> r) {
  const int m = static_cast<int>(r.size());
  for (int c = 0; c < m; ++c) {
    int best = c;
    for (int i = c + 1; i < m; ++i)
      if (std::fabs(a[i][c]) > std::fabs(a[best][c])) best = i;
    std::swap(a[c], a[best]);
    std::swap(r[c], r[best]);
    for (int i = c + 1; i < m; ++i) {
      const long double f = a[i][c] / a[c][c];
      for (int k = c; k < m; ++k) a[i][k] -= f * a[c][k];
      r[i] -= f * r[c];
    }
  }
  std::vector<long double> b(static_cast<std::size_t>(m));
  for (int c = m - 1; c >= 0; --c) {
    long double s = r[c];
    for (int k = c + 1; k < m; ++k) s -= a[c][k] * b[k];
    b[c] = s / a[c][c];
  }
  return b;
}

// Six sites, four species, two explanatory variables.
const std::vector<std::vector<double>> sites = {
    {5, 0, 2, 8, 1, 2.8}, {3, 0, 4, 6, 1, 3.5}, {2, 1, 5, 4, 2, 4.3},
    {0, 2, 4, 2, 2, 4.2}, {1, 5, 3, 0, 4, 6.3}, {0, 6, 1, 1, 5, 4.0}};

// For both weightings: B solves the weighted normal equations (X'DX) B = X' D^(1/2) Q,
// Y-hat = D^(1/2) X B, Yres = Q - Y-hat, the residuals are orthogonal to every column
// of D^(1/2) X, and inverse times X'DX is the identity.
TEST(regression, weighted_least_squares_and_orthogonal_residuals) {
  const int n = 6, p = 4, m = 2;
  for (int method : {1, 2}) {
    SCOPED_TRACE(method == 1 ? "RDA" : "CCA");
    workspace& w = fresh_workspace();
    load(w, p, m, sites);
    prepare(w, method, n, p, m);
    regress(w, n, p, m);

    std::vector<std::vector<long double>> xdx(m, std::vector<long double>(m, 0));
    for (int k = 1; k <= m; ++k)
      for (int l = 1; l <= m; ++l)
        for (int i = 1; i <= n; ++i)
          xdx[k - 1][l - 1] += static_cast<long double>(at(w.x, i, k)) * w.rowweight[i - 1] * at(w.x, i, l);
    for (int k = 1; k <= m; ++k)
      for (int l = 1; l <= m; ++l) {
        long double s = 0;
        for (int r = 1; r <= m; ++r) s += at(w.inverse, k, r) * xdx[r - 1][l - 1];
        EXPECT_NEAR(static_cast<double>(s), k == l ? 1.0 : 0.0, 1e-13) << "inverse " << k << l;
      }

    for (int j = 1; j <= p; ++j) {
      std::vector<long double> rhs(m, 0);
      for (int k = 1; k <= m; ++k)
        for (int i = 1; i <= n; ++i)
          rhs[k - 1] += static_cast<long double>(at(w.x, i, k)) * w.sqrtrowweight[i - 1] * at(w.qbar, i, j);
      const std::vector<long double> b = solve(xdx, rhs);
      for (int k = 1; k <= m; ++k)
        EXPECT_NEAR(at(w.z, k, j), static_cast<double>(b[k - 1]), 1e-12) << "B(" << k << ", " << j << ")";
      for (int i = 1; i <= n; ++i) {
        long double fit = 0;
        for (int k = 1; k <= m; ++k) fit += at(w.x, i, k) * b[k - 1];
        fit *= w.sqrtrowweight[i - 1];
        EXPECT_NEAR(at(w.yhat, i, j), static_cast<double>(fit), 1e-12) << "yhat(" << i << ", " << j << ")";
        EXPECT_EQ(at(w.yres, i, j), at(w.qbar, i, j) - at(w.yhat, i, j));
      }
      for (int k = 1; k <= m; ++k) {
        long double s = 0;
        for (int i = 1; i <= n; ++i)
          s += static_cast<long double>(w.sqrtrowweight[i - 1]) * at(w.yres, i, j) * at(w.x, i, k);
        EXPECT_NEAR(static_cast<double>(s), 0.0, 1e-13) << "response " << j << ", variable " << k;
      }
    }
  }
}

// Without X the residual matrix is an exact copy of qbar; nothing else is touched and
// nothing is printed.
TEST(regression, without_x_copies_qbar_into_yres) {
  for (int method : {1, 2}) {
    workspace& w = fresh_workspace();
    load(w, 4, 0, {sites[0], sites[1], sites[2]});
    prepare(w, method, 3, 4, 0);
    at(w.yhat, 1, 1) = 7.5;
    at(w.z, 1, 1) = 7.5;
    EXPECT_EQ(regress(w, 3, 4, 0, 4), "");
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 4; ++j) EXPECT_EQ(at(w.yres, i, j), at(w.qbar, i, j));
    EXPECT_EQ(at(w.yres, 4, 1), 0.0) << "only the n x p block";
    EXPECT_EQ(at(w.yhat, 1, 1), 7.5);
    EXPECT_EQ(at(w.z, 1, 1), 7.5);
  }
}

// A negative m (only a faulty data file gives one) reaches the inversion, which ends
// the run on its order.
TEST(regression, negative_m_stops_in_the_inversion) {
  workspace& w = fresh_workspace();
  load(w, 1, 0, three_objects);
  prepare(w, 1, 3, 1, 0);
  EXPECT_EXIT(regression(3, 1, -1, w), testing::ExitedWithCode(3),
              "^STOP illogical nn in Gaussj\\. statement executed\n$");
}

// An X'DX holding a value that is not a number (which the preparation's checks keep out
// of a run): the form without pauses refuses it as a fault, without reaching the run
// policy and before the inversion, whose pivot search could pause on it.
TEST(regression, without_pauses_a_value_that_is_not_a_number_is_refused) {
  workspace& w = fresh_workspace();
  const int n = static_cast<int>(sites.size());
  load(w, 4, 2, sites);
  prepare(w, 1, n, 4, 2);
  at(w.x, 2, 1) = std::numeric_limits<double>::quiet_NaN();
  recording_policy policy(true);
  std::vector<int> left_out;
  int kept = -1;
  fault f;
  EXPECT_NO_THROW(f = regression_leaving_out(n, 4, 2, w, left_out, kept, [](const std::vector<int>&) { return true; },
                                             kernel_failures::as_faults));
  EXPECT_EQ(f.kind, fault_kind::singular_matrix);
  EXPECT_TRUE(policy.pauses().empty());
  EXPECT_TRUE(left_out.empty());
}

}  // namespace
