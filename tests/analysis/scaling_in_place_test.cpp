// The arrays that the two scalings leave behind: the scaled matrices as printed, in
// the leading block of the workspace arrays and nowhere else, rounded as their
// formulas are written, and the eigenvectors of CCA unchanged. The scalings write no
// text; the printed report is covered by the transcripts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/scalecca.h"
#include "analysis/scalerda.h"
#include "support/menu_numbers.h"

namespace {

constexpr int ld = 100;      // the leading dimension of the small build
constexpr double mark = -7;  // fills every element outside the blocks in use

struct array {
  std::vector<double> a = std::vector<double>(ld * ld, mark);
  double& operator()(int i, int j) { return a[(j - 1) * ld + (i - 1)]; }
  double* data() { return a.data(); }
};

void fill(array& x, int rows, const std::vector<std::vector<double>>& values) {
  for (int i = 1; i <= rows; ++i)
    for (std::size_t j = 1; j <= values[i - 1].size(); ++j) x(i, j) = values[i - 1][j - 1];
}

// Every element outside the rows x cols block still holds the mark (checked over the
// first rows + 2 rows and cols + 2 columns, where an off-by-one would land).
void expect_untouched_outside(array& x, int rows, int cols, const std::string& what) {
  for (int i = 1; i <= rows + 2; ++i)
    for (int j = 1; j <= cols + 2; ++j)
      if (i > rows || j > cols) {
        EXPECT_EQ(x(i, j), mark) << what << " (" << i << ", " << j << ")";
      }
}

// n = 3 objects, p = 2 variables, one axis with sqrt(lambda) = 7. The values are not
// binary fractions, so the expected figures, each written in the order of its
// formula, pin the order of the operations to the last bit: the products are taken
// with the unit eigenvectors and divided afterwards.
const std::vector<std::vector<double>> q = {{0.1, 0.7}, {-0.3, 0.2}, {0.2, -0.9}};
const std::vector<std::vector<double>> fitted = {{0.05, 0.4}, {-0.1, 0.3}, {0.05, -0.7}};
const double u1 = 0.6, u2 = 0.8, root = 7;

TEST(scalerda, leaves_the_printed_matrices_in_their_blocks) {
  const int n = 3, p = 2, naxes = 1;
  for (int kind : {1, 2})
    for (int scaling : {1, 2}) {
      const std::string what = "kind " + std::to_string(kind) + ", scaling " + std::to_string(scaling);
      array qbar, a, u, f, z;
      fill(qbar, n, q);
      fill(a, n, fitted);
      fill(u, p, {{u1}, {u2}});
      std::vector<double> sqrtval = {root, mark}, sumsq(4, mark), lengths(4, mark),
                          fvar(4, mark), zvar(4, mark);
      scalerda(n, p, scaling_no(scaling), kind_no(kind), naxes, qbar.data(), ld, a.data(), ld, sqrtval.data(),
               u.data(), ld, f.data(), ld, z.data(), ld, sumsq.data(), lengths.data(),
               fvar.data(), zvar.data());
      const bool two = scaling == 2;
      EXPECT_EQ(u(1, 1), two ? u1 * root : u1) << what;
      EXPECT_EQ(u(2, 1), two ? u2 * root : u2) << what;
      double sum = 0, fsum = 0;
      for (int i = 1; i <= n; ++i) {
        const double au = fitted[i - 1][0] * u1 + fitted[i - 1][1] * u2;
        EXPECT_EQ(z(i, 1), two ? au / root : au) << what << ", Z row " << i;
        sum = sum + z(i, 1) * z(i, 1);
        if (kind == 1) {
          const double qu = q[i - 1][0] * u1 + q[i - 1][1] * u2;
          EXPECT_EQ(f(i, 1), two ? qu / root : qu) << what << ", F row " << i;
          fsum = fsum + f(i, 1) * f(i, 1);
        }
      }
      expect_untouched_outside(f, kind == 1 ? n : 0, kind == 1 ? naxes : 0, what + ", F");
      const double uu = u(1, 1) * u(1, 1) + u(2, 1) * u(2, 1);
      EXPECT_EQ(sumsq[0], uu) << what << ": the sum of squares of U";
      EXPECT_EQ(lengths[0], std::sqrt(uu)) << what;
      EXPECT_EQ(zvar[0], sum / 2) << what << ": the variance of Z";
      EXPECT_EQ(fvar[0], kind == 1 ? fsum / 2 : mark) << what << ": the variance of F";
      for (auto* v : {&sumsq, &lengths, &fvar, &zvar}) EXPECT_EQ((*v)[1], mark) << what;
      expect_untouched_outside(u, p, naxes, what + ", U");
      expect_untouched_outside(z, n, naxes, what + ", Z");
    }
}

TEST(scalecca, keeps_u_and_fills_only_the_blocks_in_use) {
  const int n = 3, p = 2, naxes = 1;
  const std::vector<double> invr = {1.3, 0.7, 2.9}, invc = {1.1, 1.7};
  for (int kind : {1, 2})
    for (int scaling : {1, 2}) {
      const std::string what = "kind " + std::to_string(kind) + ", scaling " + std::to_string(scaling);
      array qbar, a, u, uhat, ul, species, sites, z;
      fill(qbar, n, q);
      fill(a, n, fitted);  // another matrix than qbar, as in a residual analysis
      fill(u, p, {{u1}, {u2}});
      const array u_before = u;
      std::vector<double> sqrtval = {root, mark};
      scalecca(n, p, scaling_no(scaling), kind_no(kind), naxes, qbar.data(), ld, a.data(), ld, invr.data(),
               invc.data(), sqrtval.data(), u.data(), ld, uhat.data(), ld, ul.data(), ld,
               species.data(), ld, sites.data(), ld, z.data(), ld);
      EXPECT_EQ(u.a, u_before.a) << what << ": U changed";
      const bool one = scaling == 1;
      // ul = U Lambda^(-1/2), by division; U^ = qbar ul, from qbar in both kinds.
      const double l1 = u1 / root, l2 = u2 / root;
      EXPECT_EQ(ul(1, 1), l1) << what;
      EXPECT_EQ(ul(2, 1), l2) << what;
      // Species: V = D_c^(-1/2) U, times sqrt(lambda) under scaling 2.
      EXPECT_EQ(species(1, 1), one ? invc[0] * u1 : invc[0] * u1 * root) << what;
      EXPECT_EQ(species(2, 1), one ? invc[1] * u2 : invc[1] * u2 * root) << what;
      for (int i = 1; i <= n; ++i) {
        const double uh = q[i - 1][0] * l1 + q[i - 1][1] * l2;
        EXPECT_EQ(uhat(i, 1), uh) << what << ", U^ row " << i;
        // Sites: V-hat = D_r^(-1/2) U^, times sqrt(lambda) under scaling 1.
        if (kind == 1) {
          EXPECT_EQ(sites(i, 1), one ? invr[i - 1] * uh * root : invr[i - 1] * uh) << what << ", site " << i;
        }
        // Z = D_r^(-1/2) A U under scaling 1, D_r^(-1/2) A ul under scaling 2.
        const double az = one ? fitted[i - 1][0] * u1 + fitted[i - 1][1] * u2
                              : fitted[i - 1][0] * l1 + fitted[i - 1][1] * l2;
        EXPECT_EQ(z(i, 1), az * invr[i - 1]) << what << ", Z row " << i;
      }
      expect_untouched_outside(sites, kind == 1 ? n : 0, kind == 1 ? naxes : 0, what + ", sites");
      expect_untouched_outside(ul, p, naxes, what + ", ul");
      expect_untouched_outside(uhat, n, naxes, what + ", U^");
      expect_untouched_outside(species, p, naxes, what + ", species");
      expect_untouched_outside(z, n, naxes, what + ", Z");
    }
}

}  // namespace
