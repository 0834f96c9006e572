// The eigenanalysis called directly: eigenvalues and eigenvectors against an
// independent solver for both methods and both shapes, their order, the count against
// the positivity threshold, the division for RDA and PCA, the negative-eigenvalue stop,
// and the exact text of the eigenvalue report.
#include "analysis/eigen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/eigen_checks.h"
#include "analysis/transrda.h"
#include "kernels/svd.h"
#include "support/menu_numbers.h"
#include "support/recording_policy.h"
#include "support/run_program.h"
#include "support/test_support.h"

namespace {

using eigen_checks::analysed;
using eigen_checks::call;
using eigen_checks::ld;
using eigen_checks::run_eigen;

constexpr int householder = 1;
constexpr int svd = 2;
constexpr int rda = 1;
constexpr int cca = 2;
constexpr int canonical = 1;
constexpr int noncanonical = 2;

// The positivity threshold: the single-precision 0.000001 widened to double.
const double threshold = double(0.000001f);

// ||D'D u - lambda u|| for column j of u, lambda the eigenvalue of the cross-product.
double eigenpair_residual(const analysed& a, int j, double lambda) {
  double s = 0.0;
  for (int r = 1; r <= a.p; ++r) {
    long double v = 0;
    for (int k = 1; k <= a.p; ++k) {
      long double dd = 0;
      for (int i = 1; i <= a.n; ++i) dd += static_cast<long double>(a.D(i, r)) * a.D(i, k);
      v += dd * a.U(k, j);
    }
    const double res = static_cast<double>(v - static_cast<long double>(lambda) * a.U(r, j));
    s += res * res;
  }
  return std::sqrt(s);
}

double column_dot(const analysed& a, int j, int k) {
  double s = 0.0;
  for (int r = 1; r <= a.p; ++r) s += a.U(r, j) * a.U(r, k);
  return s;
}

// D = the centred Y of the given rows, as the RDA preparation leaves it.
analysed centred(const std::vector<std::vector<double>>& rows) {
  analysed a(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
  std::vector<double> x(ld * ld), colsum(ld), colsumsq(ld), colmean(ld), colsd(ld);
  for (int i = 1; i <= a.n; ++i)
    for (int j = 1; j <= a.p; ++j) a.D(i, j) = rows[i - 1][j - 1];
  double total = 0.0;
  const int m = 0;
  transrda(a.n, a.p, m, a.d.data(), ld, x.data(), ld, total, colsum.data(), colsumsq.data(),
           colmean.data(), colsd.data());
  return a;
}

TEST(eigen, both_methods_agree_with_an_independent_solver_in_every_shape) {
  const struct {
    const char* what;
    int n, p;
  } shapes[] = {
      {"tall", 8, 3},         {"square (taken as tall)", 4, 4}, {"wide by one", 3, 4},
      {"wide", 2, 6},         {"wide, twelve variables", 5, 12}, {"tall, one variable", 6, 1},
      {"single object", 1, 3},
  };
  unsigned seed = 11;
  for (const auto& s : shapes) {
    for (int method : {rda, cca}) {
      analysed base(s.n, s.p);
      eigen_checks::fill_random(base, ++seed);
      const int nmin = base.nmin();
      const double divisor = method == rda ? s.n - 1 : 1;
      std::vector<double> expected = eigen_checks::jacobi_eigenvalues(
          eigen_checks::smaller_cross_product(base));
      const double largest = expected[0];
      // With one object, RDA divides by n - 1 = 0; only CCA is checked there.
      if (s.n == 1 && method == rda) continue;

      std::vector<double> by_route[2];
      for (int route : {householder, svd}) {
        SCOPED_TRACE(std::string(s.what) + (method == rda ? ", RDA" : ", CCA") +
                     (route == householder ? ", Householder" : ", SVD"));
        analysed a = base;
        call c;
        c.method = method;
        c.eigmethod = route;
        c.naxes = nmin;
        c.total = 2.0;
        run_eigen(a, c);
        ASSERT_EQ(a.naxes, nmin);
        double cumulative = 0.0;
        for (int i = 1; i <= nmin; ++i) {
          const double raw = a.val(i) * divisor;
          EXPECT_NEAR(raw, expected[i - 1], 1e-12 * largest) << "eigenvalue " << i;
          if (i > 1) {
            EXPECT_GE(a.val(i - 1), a.val(i)) << "order at " << i;
          }
          EXPECT_DOUBLE_EQ(a.sqrtval[i - 1] * a.sqrtval[i - 1], a.val(i)) << "root " << i;
          EXPECT_LT(eigenpair_residual(a, i, raw), 1e-12 * largest) << "eigenvector " << i;
          for (int k = 1; k <= i; ++k)
            EXPECT_NEAR(column_dot(a, i, k), i == k ? 1.0 : 0.0, 1e-12) << "u'u at " << i << k;
          cumulative = cumulative + a.val(i);
          EXPECT_EQ(a.work[i - 1], cumulative) << "cumulative sum " << i;
        }
        EXPECT_EQ(a.eigsum, cumulative);
        by_route[route - 1].assign(a.eigval.begin(), a.eigval.begin() + nmin);
      }
      for (int i = 0; i < nmin; ++i)
        EXPECT_NEAR(by_route[0][i], by_route[1][i], 1e-13 * largest)
            << s.what << ": the two methods differ at eigenvalue " << i + 1;
    }
  }
}

// Equal eigenvalues: the one the solver found later comes first, and the eigenvectors
// follow. On a diagonal cross-product the Householder route keeps the diagonal's
// order; the SVD of a diagonal matrix keeps it too (and returns V = -I).
TEST(eigen, equal_eigenvalues_come_out_in_reverse_solver_order) {
  // Tall: D = diag(2, 3, 2), D'D = diag(4, 9, 4): solver order 4 (1), 9 (2), 4 (3).
  for (int route : {householder, svd}) {
    SCOPED_TRACE(route == householder ? "tall, Householder" : "tall, SVD");
    analysed a(3, 3);
    a.D(1, 1) = 2;
    a.D(2, 2) = 3;
    a.D(3, 3) = 2;
    call c;
    c.method = cca;
    c.eigmethod = route;
    c.naxes = 3;
    run_eigen(a, c);
    EXPECT_EQ(a.val(1), 9.0);
    EXPECT_EQ(a.val(2), 4.0);
    EXPECT_EQ(a.val(3), 4.0);
    EXPECT_EQ(a.order[0], 2);
    EXPECT_EQ(a.order[1], 3);
    EXPECT_EQ(a.order[2], 1);
    const double sign = route == householder ? 1.0 : -1.0;
    const int unit_row[] = {2, 3, 1};  // column j of u is the unit vector e(unit_row[j])
    for (int j = 1; j <= 3; ++j)
      for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(a.U(r, j), r == unit_row[j - 1] ? sign : 0.0) << "u(" << r << ", " << j << ")";
  }

  // Wide: D = [2 0 0; 0 0 2], DD' = diag(4, 4). Column j of u is D' v / 2 for the
  // solver's eigenvector v of the j-th eigenvalue after sorting: the second one first.
  for (int route : {householder, svd}) {
    SCOPED_TRACE(route == householder ? "wide, Householder" : "wide, SVD");
    analysed a(2, 3);
    a.D(1, 1) = 2;
    a.D(2, 3) = 2;
    // The solver's own output, for the signs of its eigenvectors.
    double v_sign[2] = {1.0, 1.0};
    if (route == svd) {
      std::vector<double> t(ld * ld), v(ld * ld), w(ld), sup(ld);
      for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j) t[(i - 1) * ld + (j - 1)] = a.D(i, j);
      svdcmp(3, 2, t.data(), v.data(), w.data(), sup.data(), ld);
      ASSERT_EQ(w[0], 2.0);
      ASSERT_EQ(w[1], 2.0);
      ASSERT_EQ(v[ld], 0.0);  // v(1, 2)
      ASSERT_EQ(v[1], 0.0);   // v(2, 1)
      v_sign[0] = v[0];
      v_sign[1] = v[ld + 1];
    }
    call c;
    c.method = cca;
    c.eigmethod = route;
    c.naxes = 2;
    run_eigen(a, c);
    EXPECT_EQ(a.val(1), 4.0);
    EXPECT_EQ(a.val(2), 4.0);
    EXPECT_EQ(a.order[0], 2);
    EXPECT_EQ(a.order[1], 1);
    // First column: D' e2 / 2 = e3; second: D' e1 / 2 = e1.
    const double want[3][2] = {{0.0, v_sign[0]}, {0.0, 0.0}, {v_sign[1], 0.0}};
    for (int r = 1; r <= 3; ++r)
      for (int j = 1; j <= 2; ++j)
        EXPECT_EQ(a.U(r, j), want[r - 1][j - 1]) << "u(" << r << ", " << j << ")";
  }
}

// The smallest r with r * r == value in double arithmetic, if there is one near the
// square root.
double exact_root(double value) {
  double r = std::sqrt(value);
  for (int k = 0; k < 8; ++k) r = std::nextafter(r, 0.0);
  for (int k = 0; k < 16; ++k, r = std::nextafter(r, 1.0))
    if (r * r == value) return r;
  return 0.0;
}

TEST(eigen, an_eigenvalue_at_the_threshold_is_not_reported_one_above_is) {
  ASSERT_EQ(threshold, 9.99999997475242708e-07);
  const double at = exact_root(threshold);
  ASSERT_NE(at, 0.0) << "no double whose square is the threshold";
  double above = std::nextafter(at, 1.0);
  while (!(above * above > threshold)) above = std::nextafter(above, 1.0);
  const struct {
    const char* what;
    double root;  // the second diagonal element of D; its square is the eigenvalue
    int reported;
  } cases[] = {{"at the threshold", at, 1}, {"just above", above, 2}};
  for (const auto& t : cases)
    for (bool wide : {false, true})
      for (int route : {householder, svd}) {
        SCOPED_TRACE(std::string(t.what) + (wide ? ", wide" : ", tall") +
                     (route == householder ? ", Householder" : ", SVD"));
        // Tall: D = diag(1, r); wide: D = [1 0 0; 0 r 0]. The cross-product is diag(1, r^2).
        analysed a(2, wide ? 3 : 2);
        a.D(1, 1) = 1.0;
        a.D(2, 2) = t.root;
        call c;
        c.method = cca;
        c.eigmethod = route;
        c.naxes = 2;
        run_eigen(a, c);
        EXPECT_EQ(a.val(2), t.root * t.root);
        EXPECT_EQ(a.naxes, t.reported);
      }
}

// The count is made on the eigenvalues of the cross-product, before RDA divides them
// by n - 1: 1.5e-6 passes although its variance, 7.5e-7, lies below the threshold.
TEST(eigen, the_count_is_made_before_the_division_by_n_minus_1) {
  analysed a(3, 2);
  a.D(1, 1) = 1.0;
  a.D(2, 2) = std::sqrt(1.5e-6);
  const double raw = a.D(2, 2) * a.D(2, 2);
  ASSERT_GT(raw, threshold);
  ASSERT_LT(raw / 2, threshold);
  call c;
  c.method = rda;
  c.naxes = 2;
  run_eigen(a, c);
  EXPECT_EQ(a.naxes, 2);
  EXPECT_EQ(a.val(2), raw / 2);
  EXPECT_EQ(a.sqrtval[1], std::sqrt(raw / 2));
}

// The same cross-product gives RDA the eigenvalues divided by n - 1, CCA the
// eigenvalues themselves; the square roots follow.
TEST(eigen, only_rda_divides_by_n_minus_1) {
  for (int route : {householder, svd}) {
    analysed base(6, 3);
    eigen_checks::fill_random(base, 5);
    analysed r = base, k = base;
    call c;
    c.eigmethod = route;
    c.naxes = 3;
    c.method = rda;
    run_eigen(r, c);
    c.method = cca;
    run_eigen(k, c);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(r.val(i), k.val(i) / 5) << "eigenvalue " << i;
      EXPECT_EQ(r.sqrtval[i - 1], std::sqrt(k.val(i) / 5)) << "root " << i;
      EXPECT_EQ(k.sqrtval[i - 1], std::sqrt(k.val(i))) << "root " << i;
    }
  }
}

// D'D = diag(16, 4, 1) with n = 4, so that RDA reports 16/3, 4/3 and 1/3.
analysed diagonal_16_4_1() {
  analysed a(4, 3);
  a.D(1, 1) = 4;
  a.D(2, 2) = 2;
  a.D(3, 3) = 1;
  return a;
}

// Fewer axes asked for than eigenvalues pass: the extra one is neither printed nor
// counted in the sum, the cumulative sums or the canonical percentages, and it is
// left undivided; the percentages of total variance still refer to the total.
TEST(eigen, report_of_a_canonical_rda_limited_to_two_axes) {
  analysed a = diagonal_16_4_1();
  call c;
  c.method = rda;
  c.kind = canonical;
  c.naxes = 2;
  c.total = 10.0;
  run_eigen(a, c);
  EXPECT_EQ(a.report,
            "\n"
            " Canonical eigenvalues\n"
            "    5.33333   1.33333\n"
            "\n"
            " % of total variance of PCA\n"
            "   53.33333  13.33333\n"
            "\n"
            " Cumulative % of total variance of PCA\n"
            "   53.33333  66.66667\n"
            "\n"
            " Cumulative % of canonical variance\n"
            "   80.00000 100.00000\n"
            "\n"
            " Sum of all canonical eigenvalues   6.66667\n"
            "\n");
  EXPECT_EQ(a.naxes, 2);
  EXPECT_EQ(a.val(3), 1.0);
  EXPECT_EQ(a.eigsum, 16.0 / 3 + 4.0 / 3);
  EXPECT_EQ(a.work[1], a.eigsum);
}

TEST(eigen, report_of_a_non_canonical_ca_in_french) {
  analysed a = diagonal_16_4_1();
  call c;
  c.method = cca;
  c.kind = noncanonical;
  c.naxes = 3;
  c.total = 25.0;
  c.lang = 1;
  run_eigen(a, c);
  EXPECT_EQ(a.report,
            "\n"
            " Valeurs propres non canoniques\n"
            "   16.00000   4.00000   1.00000\n"
            "\n"
            " % de la variance totale de l'AFC\n"
            "   64.00000  16.00000   4.00000\n"
            "\n"
            " % cumulatif de la variance totale de l'AFC\n"
            "   64.00000  80.00000  84.00000\n"
            "\n"
            " Somme des valeurs propres non canoniques  21.00000\n"
            "\n");
  EXPECT_EQ(a.eigsum, 21.0);
}

// The headings depend on the language, the kind and the method; the percentages
// heading names PCA for every RDA, the canonical one included.
TEST(eigen, headings_for_every_language_kind_and_method) {
  const struct {
    int lang, method, kind;
    std::vector<std::string> headings;
  } cases[] = {
      {2, rda, canonical,
       {" Canonical eigenvalues", " % of total variance of PCA",
        " Cumulative % of total variance of PCA", " Cumulative % of canonical variance",
        " Sum of all canonical eigenvalues"}},
      {2, rda, noncanonical,
       {" Non-canonical eigenvalues", " % of total variance of PCA",
        " Cumulative % of total variance of PCA", " Sum of non-canonical eigenvalues"}},
      {2, cca, canonical,
       {" Canonical eigenvalues", " % of total variance of CA",
        " Cumulative % of total variance of CA", " Cumulative % of canonical variance",
        " Sum of all canonical eigenvalues"}},
      {2, cca, noncanonical,
       {" Non-canonical eigenvalues", " % of total variance of CA",
        " Cumulative % of total variance of CA", " Sum of non-canonical eigenvalues"}},
      {1, rda, canonical,
       {" Valeurs propres canoniques", " % de la variance totale de l'ACP",
        " % cumulatif de la variance totale de l'ACP", " % cumulatif de la variance canonique",
        " Somme des valeurs propres canoniques"}},
      {1, rda, noncanonical,
       {" Valeurs propres non canoniques", " % de la variance totale de l'ACP",
        " % cumulatif de la variance totale de l'ACP", " Somme des valeurs propres non canoniques"}},
      {1, cca, canonical,
       {" Valeurs propres canoniques", " % de la variance totale de l'AFC",
        " % cumulatif de la variance totale de l'AFC", " % cumulatif de la variance canonique",
        " Somme des valeurs propres canoniques"}},
      {1, cca, noncanonical,
       {" Valeurs propres non canoniques", " % de la variance totale de l'AFC",
        " % cumulatif de la variance totale de l'AFC", " Somme des valeurs propres non canoniques"}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE("lang " + std::to_string(t.lang) + ", method " + std::to_string(t.method) +
                 ", kind " + std::to_string(t.kind));
    analysed a = diagonal_16_4_1();
    call c;
    c.lang = t.lang;
    c.method = t.method;
    c.kind = t.kind;
    c.naxes = 3;
    run_eigen(a, c);
    // Every heading has an empty line before it and a row of values after it; the
    // sum line carries its value on the same line.
    std::vector<std::string> lines = eigen_checks::lines_of(a.report);
    std::vector<std::string> headings;
    for (std::size_t k = 0; k + 1 < lines.size(); ++k)
      if (lines[k].empty()) headings.push_back(lines[k + 1]);
    ASSERT_EQ(headings.size(), t.headings.size());
    for (std::size_t k = 0; k + 1 < headings.size(); ++k) EXPECT_EQ(headings[k], t.headings[k]);
    EXPECT_EQ(headings.back().substr(0, t.headings.back().size()), t.headings.back());
    EXPECT_EQ(headings.back().size(), t.headings.back().size() + 10);
  }
}

// Nothing above the threshold: only the sum line, showing 0, and the empty line.
TEST(eigen, no_eigenvalue_above_the_threshold_gives_only_the_sum_line) {
  const struct {
    int n, p, kind, lang;
    const char* report;
  } cases[] = {
      {3, 2, noncanonical, 2, "\n Sum of non-canonical eigenvalues   0.00000\n\n"},
      {2, 4, noncanonical, 2, "\n Sum of non-canonical eigenvalues   0.00000\n\n"},
      {3, 2, canonical, 2, "\n Sum of all canonical eigenvalues   0.00000\n\n"},
      {2, 4, canonical, 1, "\n Somme des valeurs propres canoniques   0.00000\n\n"},
  };
  for (const auto& t : cases)
    for (int method : {rda, cca})
      for (int route : {householder, svd}) {
        SCOPED_TRACE(std::to_string(t.n) + " x " + std::to_string(t.p) + ", kind " +
                     std::to_string(t.kind) + ", method " + std::to_string(method) +
                     ", route " + std::to_string(route));
        analysed a(t.n, t.p);  // D = 0
        call c;
        c.method = method;
        c.kind = t.kind;
        c.eigmethod = route;
        c.lang = t.lang;
        c.naxes = std::min(t.n, t.p) - 1;
        run_eigen(a, c);
        EXPECT_EQ(a.report, t.report);
        EXPECT_EQ(a.naxes, 0);
        EXPECT_EQ(a.eigsum, 0.0);
      }
}

// Eleven or more eigenvalues: each row of the report runs over two lines, ten values
// on the first.
TEST(eigen, twelve_eigenvalues_run_over_two_lines_per_row) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "tall");
    analysed a(wide ? 12 : 13, wide ? 13 : 12);
    eigen_checks::fill_random(a, 3);
    call c;
    c.method = cca;
    c.kind = canonical;
    c.naxes = 12;
    c.total = 100.0;
    run_eigen(a, c);
    ASSERT_EQ(a.naxes, 12);
    std::vector<std::string> lines = eigen_checks::lines_of(a.report);
    // Four headings, each after an empty line and followed by two lines of values,
    // then the sum line after its empty line, and the closing empty line.
    ASSERT_EQ(lines.size(), 4u * 4 + 3);
    for (int h = 0; h < 4; ++h) {
      EXPECT_EQ(lines[4 * h], "");
      EXPECT_EQ(lines[4 * h + 2].size(), 101u) << "row " << h;
      EXPECT_EQ(lines[4 * h + 3].size(), 21u) << "row " << h;
    }
    EXPECT_EQ(lines[4 * 3 + 3].substr(11), " 100.00000");
    const std::vector<double> printed = matrix_after(a.report, " Canonical eigenvalues", 1, 12)[0];
    for (int i = 1; i <= 12; ++i) EXPECT_NEAR(printed[i - 1], a.val(i), 5e-6) << "value " << i;
  }
}

// Centred tables of three objects whose cross-product has an exact zero eigenvalue
// (the centred rows add up to 0); with values near a million its rounding error is
// of order 1e-4, and its sign and size depend only on the arithmetic. The values
// below were checked with a separate transcription of the product, the reduction and
// the QL iteration.
const std::vector<std::vector<double>> wide_stop = {
    {1016289, 447879, 505503, 815724},
    {1070805, 146511, 1002564, 111180},
    {119217, 759546, 775506, 337056}};  // DD': eigenvalue 3 of the solver is -1.52587890625e-4
const std::vector<std::vector<double>> wide_small_negative = {
    {868476, 129264, 850545, 403113},
    {763563, 593310, 425091, 595539},
    {757329, 754710, 117999, 479301}};  // DD': eigenvalue 2 is -3.3179199831645523e-05
const std::vector<std::vector<double>> tall_negative = {
    {676179, 742416, 268365},
    {303225, 689910, 821592},
    {1123230, 44637, 1018413}};  // D'D: eigenvalue 1 is -1.9762134755468754e-4

// Runs eigen on D with the screen going to a file; returns what the screen received.
std::string screen_of_stopped_run(const std::vector<std::vector<double>>& rows, int lang,
                                  int* report_size) {
  const std::string screen_file = eigen_checks::scratch_for("screen");
  std::remove(screen_file.c_str());
  EXPECT_EXIT(
      {
        const int fd = ::open(screen_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(fd, 1);
        analysed a = centred(rows);
        call c;
        c.method = rda;
        c.eigmethod = householder;
        c.naxes = 2;
        c.lang = lang;
        run_eigen(a, c);
        std::exit(0);
      },
      testing::ExitedWithCode(3), "^$");
  *report_size = static_cast<int>(read_file(eigen_checks::scratch_for("report")).size());
  return read_file(screen_file);
}

TEST(eigen, a_negative_eigenvalue_below_the_limit_stops_the_householder_wide_case) {
  const struct {
    int lang;
    const char* screen;
  } cases[] = {
      {2,
       "\n"
       " Eigenvalue  3 is negative (  -0.00015) -- Recompute using singular value "
       "decomposition.\n"},
      {1,
       "\n"
       " La valeur propre  3 est negative (  -0.00015) -- Recalculez par la decomposition en "
       "valeurs singulieres.\n"},
  };
  for (const auto& t : cases) {
    int report_size = -1;
    EXPECT_EQ(screen_of_stopped_run(wide_stop, t.lang, &report_size), t.screen);
    EXPECT_EQ(report_size, 0) << "nothing of the eigenvalue report is written";
  }
}

TEST(eigen, the_svd_route_does_not_stop_on_the_same_data) {
  analysed a = centred(wide_stop);
  call c;
  c.method = rda;
  c.eigmethod = svd;
  c.naxes = 2;
  run_eigen(a, c);
  EXPECT_EQ(a.naxes, 2);
  EXPECT_GT(a.val(2), 1e10);
}

// A value between the limit and 0 is replaced by exactly 0, sorts last and is not
// reported; its eigenvector column is never read.
TEST(eigen, a_slightly_negative_eigenvalue_of_the_wide_case_becomes_zero) {
  analysed a = centred(wide_small_negative);
  call c;
  c.method = rda;
  c.naxes = 3;
  run_eigen(a, c);
  EXPECT_EQ(a.naxes, 2);
  EXPECT_EQ(a.val(3), 0.0);
  EXPECT_FALSE(std::signbit(a.val(3)));
  EXPECT_EQ(a.order[2], 2) << "the zeroed eigenvalue was the solver's second";
  for (int j = 1; j <= 2; ++j)
    EXPECT_LT(eigenpair_residual(a, j, a.val(j) * 2), 1e-12 * a.val(1) * 2) << "eigenvector " << j;
}

// The tall case makes no sign test: a negative eigenvalue below the limit sorts to
// the end, unchanged, and is not reported.
TEST(eigen, a_negative_eigenvalue_of_the_tall_case_does_not_stop_the_run) {
  analysed a = centred(tall_negative);
  call c;
  c.method = rda;
  c.naxes = 3;
  run_eigen(a, c);
  EXPECT_EQ(a.naxes, 2);
  EXPECT_EQ(a.val(3), -1.9762134755468754e-4);
  EXPECT_EQ(a.order[2], 1);
}

// A decomposition that does not converge (a value that is not a number keeps every
// off-diagonal element from becoming negligible): through the run policy the QL
// iteration stops the run and the decomposition pauses; as faults, eigen returns at once
// and the policy is never reached, on both routes and in both shapes.
TEST(eigen, a_decomposition_that_does_not_converge_stops_pauses_or_is_a_fault) {
  for (int eigmethod : {householder, svd})
    for (bool wide : {false, true}) {
      const std::string what = std::string(eigmethod == householder ? "householder" : "svd") +
                               (wide ? ", wide" : ", tall");
      const int n = wide ? 3 : 5, p = wide ? 5 : 3;
      const auto table = [&] {
        analysed a(n, p);
        for (int i = 1; i <= n; ++i)
          for (int j = 1; j <= p; ++j) a.D(i, j) = (i * 7 + j * 3) % 5 - 2.0;
        a.D(2, 2) = std::numeric_limits<double>::quiet_NaN();
        a.naxes = 2;
        return a;
      };
      const auto call = [&](analysed& a, kernel_failures how) {
        int positive = 0;
        return eigen(a.n, a.p, route_no(eigmethod), ordination_method::rda, eigen_threshold::fixed, a.order.data(), a.naxes, positive, a.d.data(), ld,
                     a.eigval.data(), a.sqrtval.data(), a.u.data(), ld, a.ul.data(), ld,
                     a.offdiag.data(), a.z.data(), ld, a.work.data(), a.eigsum, how);
      };
      {
        recording_policy policy(true);
        analysed a = table();
        if (eigmethod == householder) {
          try {
            call(a, kernel_failures::through_policy);
            ADD_FAILURE() << what << ": no stop";
          } catch (const run_stopped& s) {
            EXPECT_EQ(s.message, "Too many iterations in TQLI") << what;
          }
        } else {
          EXPECT_THROW(call(a, kernel_failures::through_policy), run_paused) << what;
          EXPECT_EQ(policy.pauses(), std::vector<std::string>{"No convergence in svdcmp"}) << what;
        }
      }
      recording_policy policy(true);
      analysed a = table();
      fault f;
      EXPECT_NO_THROW(f = call(a, kernel_failures::as_faults)) << what;
      EXPECT_EQ(f.kind, eigmethod == householder ? fault_kind::ql_no_convergence
                                                 : fault_kind::svd_no_convergence)
          << what;
      EXPECT_TRUE(policy.pauses().empty()) << what;
    }
}

}  // namespace
