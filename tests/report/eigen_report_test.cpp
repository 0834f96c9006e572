// Eigenvalue reports of the built program for every analysis (PCA, CA, RDA, CCA and
// their residual analyses), by both methods, against values worked out by hand, and
// the identities that tie the eigenvalues to the total variance or inertia.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

constexpr int householder = 1;
constexpr int svd = 2;

// The answers of an English run with the report in report.txt, no intermediate
// printing and scaling 1; compute is asked only when the data have an X.
std::string answers(int method, int eigmethod, int compute) {
  std::string a = "2\n2\nreport.txt\ndata.txt\n" + std::to_string(method) + "\n" +
                  std::to_string(eigmethod) + "\n";
  if (compute > 0) a += std::to_string(compute) + "\n";
  return a + "0\n1\n";
}

run_result run(const std::string& tag, const std::string& data, int method, int eigmethod,
               int compute) {
  run_result r = run_program(tag, answers(method, eigmethod, compute), {{"data.txt", data}},
                             "report.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  return r;
}

// The number in the ten characters that follow text, on the occurrence-th line that
// holds text.
double number_after(const std::string& report, const std::string& text, int occurrence = 1) {
  std::size_t at = 0;
  for (int k = 0; k < occurrence; ++k) {
    at = report.find(text, k == 0 ? 0 : at + 1);
    if (at == std::string::npos) throw std::runtime_error("not found: " + text);
  }
  return std::strtod(report.substr(at + text.size(), 10).c_str(), nullptr);
}

std::vector<double> row_after(const std::string& report, const std::string& heading, int count,
                              int occurrence = 1) {
  return matrix_after(report, heading, 1, count, occurrence)[0];
}

void expect_row(const std::vector<double>& got, const std::vector<double>& want,
                const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_NEAR(got[i], want[i], 1e-9) << what << ", value " << i + 1;
}

// PCA of (1, 2), (2, 1), (3, 3): centred rows (-1, 0), (0, -1), (1, 1); D'D has rows
// (2, 1), (1, 2), eigenvalues 3 and 1, so the variances are 1.5 and 0.5 out of a
// total of 4 / 2 = 2.
TEST(eigen_report, pca_of_a_three_by_two_table_by_hand) {
  for (int route : {householder, svd}) {
    SCOPED_TRACE(route == householder ? "Householder" : "SVD");
    run_result r = run("eig_pca32_" + std::to_string(route), "3 2 0\n1 2\n2 1\n3 3\n", 1, route, 0);
    EXPECT_NE(r.report.find(" Total inertia =   4.00000   Total variance =   2.00000\n"),
              std::string::npos);
    expect_row(row_after(r.report, " Non-canonical eigenvalues", 2), {1.5, 0.5}, "eigenvalues");
    expect_row(row_after(r.report, " % of total variance of PCA", 2), {75, 25}, "percentages");
    expect_row(row_after(r.report, " Cumulative % of total variance of PCA", 2), {75, 100},
               "cumulative");
    EXPECT_NE(r.report.find("\n Sum of non-canonical eigenvalues   2.00000\n\n"),
              std::string::npos);
  }
}

// CA of the 3 x 3 identity table: Q-bar is I - J/3, whose cross-product is itself,
// with eigenvalues 1, 1 and 0; the total inertia is 2 (chi-square 6 over 3).
TEST(eigen_report, ca_of_a_perfectly_associated_table_by_hand) {
  for (int route : {householder, svd}) {
    SCOPED_TRACE(route == householder ? "Householder" : "SVD");
    run_result r =
        run("eig_ca33_" + std::to_string(route), "3 3 0\n1 0 0\n0 1 0\n0 0 1\n", 2, route, 0);
    EXPECT_NE(r.report.find(" Total inertia (total CA variance) =   2.00000\n"), std::string::npos);
    expect_row(row_after(r.report, " Non-canonical eigenvalues", 2), {1, 1}, "eigenvalues");
    expect_row(row_after(r.report, " % of total variance of CA", 2), {50, 50}, "percentages");
    expect_row(row_after(r.report, " Cumulative % of total variance of CA", 2), {50, 100},
               "cumulative");
    EXPECT_NE(r.report.find("\n Sum of non-canonical eigenvalues   2.00000\n\n"),
              std::string::npos);
  }
}

// RDA of Y = (1, 3, 2) on X = (1, 2, 3): the fitted values (-0.5, 0, 0.5) have the
// variance 0.25, the residuals (-0.5, 1, -0.5) the variance 0.75, of a total of 1.
TEST(eigen_report, rda_and_its_residuals_by_hand) {
  for (int route : {householder, svd}) {
    SCOPED_TRACE(route == householder ? "Householder" : "SVD");
    run_result r = run("eig_rda31_" + std::to_string(route), "3 1 1\n1 1\n3 2\n2 3\n", 1, route, 3);
    expect_row(row_after(r.report, " Canonical eigenvalues", 1), {0.25}, "canonical");
    expect_row(row_after(r.report, " % of total variance of PCA", 1), {25}, "canonical %");
    expect_row(row_after(r.report, " Cumulative % of canonical variance", 1), {100},
               "canonical cumulative");
    EXPECT_NE(r.report.find("\n Sum of all canonical eigenvalues   0.25000\n\n"),
              std::string::npos);
    expect_row(row_after(r.report, " Non-canonical eigenvalues", 1), {0.75}, "residual");
    expect_row(row_after(r.report, " % of total variance of PCA", 1, 2), {75}, "residual %");
    EXPECT_NE(r.report.find("\n Sum of non-canonical eigenvalues   0.75000\n\n"),
              std::string::npos);
  }
}

// CCA of the table (2, 0), (1, 1), (0, 2) on X = (1, 2, 3): both columns of Q-bar are
// multiples of (1, 0, -1), which X spans, so the canonical eigenvalue is the whole
// inertia 4/6 and the residuals leave nothing above the threshold.
TEST(eigen_report, cca_explaining_the_whole_inertia_by_hand) {
  for (int route : {householder, svd}) {
    SCOPED_TRACE(route == householder ? "Householder" : "SVD");
    run_result r =
        run("eig_cca32_" + std::to_string(route), "3 2 1\n2 0 1\n1 1 2\n0 2 3\n", 2, route, 3);
    EXPECT_NE(r.report.find(" Total inertia (total CA variance) =   0.66667\n"), std::string::npos);
    expect_row(row_after(r.report, " Canonical eigenvalues", 1), {0.66667}, "canonical");
    expect_row(row_after(r.report, " % of total variance of CA", 1), {100}, "canonical %");
    expect_row(row_after(r.report, " Cumulative % of canonical variance", 1), {100},
               "canonical cumulative");
    // The residual analysis reports no eigenvalue: its banner, then the sum line alone.
    EXPECT_NE(r.report.find("         *** Analysis of residuals ***\n"
                            "\n"
                            " Sum of non-canonical eigenvalues   0.00000\n"
                            "\n"),
              std::string::npos);
  }
}

// Six sites, four species, two explanatory variables.
const char* const sites =
    "6 4 2\n"
    "5 0 2 8 1 2.8\n"
    "3 0 4 6 1 3.5\n"
    "2 1 5 4 2 4.3\n"
    "0 2 4 2 2 4.2\n"
    "1 5 3 0 4 6.3\n"
    "0 6 1 1 5 4.0\n";

// The same Y without X.
const char* const sites_unconstrained =
    "6 4 0\n"
    "5 0 2 8\n"
    "3 0 4 6\n"
    "2 1 5 4\n"
    "0 2 4 2\n"
    "1 5 3 0\n"
    "0 6 1 1\n";

// When the count of axes does not limit them, the eigenvalues of an unconstrained
// analysis add up to the total, and the canonical and residual eigenvalues together
// add up to the total too (the fitted values and the residuals are orthogonal); both
// methods print the same eigenvalues.
TEST(eigen_report, eigenvalues_add_up_to_the_total_variance_or_inertia) {
  const struct {
    int method;
    const char* total_text;
    const char* cumulative_heading;
    int axes, canonical_axes, residual_axes;
  } cases[] = {
      // The residuals of n = 6 objects on m = 2 variables span at most n - 1 - m = 3
      // dimensions.
      {1, "   Total variance =", " Cumulative % of total variance of PCA", 4, 2, 3},
      {2, " Total inertia (total CA variance) =", " Cumulative % of total variance of CA", 3, 2,
       3},
  };
  for (const auto& t : cases) {
    std::vector<double> first_route;
    for (int route : {householder, svd}) {
      SCOPED_TRACE((t.method == 1 ? std::string("RDA/PCA") : std::string("CCA/CA")) +
                   (route == householder ? ", Householder" : ", SVD"));
      const std::string tag = std::to_string(t.method) + std::to_string(route);

      run_result u = run("eig_sum_unc" + tag, sites_unconstrained, t.method, route, 0);
      const double total = number_after(u.report, t.total_text);
      std::vector<double> values = row_after(u.report, " Non-canonical eigenvalues", t.axes);
      double sum = 0;
      for (double v : values) sum += v;
      EXPECT_NEAR(sum, total, 3e-5);
      EXPECT_NEAR(number_after(u.report, " Sum of non-canonical eigenvalues"), total, 1e-5);
      EXPECT_NEAR(row_after(u.report, t.cumulative_heading, t.axes).back(), 100.0, 1e-4);

      run_result c = run("eig_sum_con" + tag, sites, t.method, route, 3);
      EXPECT_EQ(number_after(c.report, t.total_text), total);
      const double canonical = number_after(c.report, " Sum of all canonical eigenvalues");
      const double residual = number_after(c.report, " Sum of non-canonical eigenvalues");
      EXPECT_NEAR(canonical + residual, total, 2e-5);
      EXPECT_EQ(row_after(c.report, " Cumulative % of canonical variance", t.canonical_axes).back(),
                100.0);

      std::vector<double> all = values;
      for (double v : row_after(c.report, " Canonical eigenvalues", t.canonical_axes)) all.push_back(v);
      for (double v : row_after(c.report, " Non-canonical eigenvalues", t.residual_axes))
        all.push_back(v);
      if (route == householder) {
        first_route = all;
      } else {
        ASSERT_EQ(all.size(), first_route.size());
        for (std::size_t i = 0; i < all.size(); ++i)
          EXPECT_NEAR(all[i], first_route[i], 1.1e-5) << "eigenvalue " << i + 1;
      }
    }
  }
}

}  // namespace
