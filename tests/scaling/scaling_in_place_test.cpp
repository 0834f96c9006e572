// The arrays that the two scalings leave behind: the scaled matrices as printed, in
// the leading block of the workspace arrays and nowhere else, and the eigenvectors
// of CCA unchanged. The report itself goes to channel 0, which is no channel, so
// these tests see only the arrays; the printed text is covered by the transcripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scaling/scalecca.h"
#include "scaling/scalerda.h"

namespace {

constexpr int ld = 100;      // the leading dimension of the small build
constexpr double mark = -7;  // fills every element outside the blocks in use
constexpr int no_channel = 0;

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

// n = 3 objects, p = 2 variables, one axis with lambda = 4; the values are chosen so
// that every result is exact in binary.
TEST(scalerda, leaves_the_printed_matrices_in_their_blocks) {
  const int n = 3, p = 2, naxes = 1, lang = 2;
  for (int kind : {1, 2})
    for (int scaling : {1, 2}) {
      const std::string what = "kind " + std::to_string(kind) + ", scaling " + std::to_string(scaling);
      array qbar, a, u, f, z;
      fill(qbar, n, {{1, 2}, {0, -1}, {-1, -1}});
      fill(a, n, {{1, 1}, {0, 0}, {-1, -1}});
      fill(u, p, {{0.5}, {0.75}});
      std::vector<double> sqrtval = {2, mark}, work(4, mark);
      scalerda(n, p, ld, lang, scaling, kind, naxes, qbar.data(), a.data(), sqrtval.data(), u.data(), f.data(),
               z.data(), work.data(), no_channel);
      // qbar U = (2, -0.75, -1.25), A U = (1.25, 0, -1.25).
      const double s = scaling == 2 ? 2 : 1;
      EXPECT_EQ(u(1, 1), 0.5 * s) << what;
      EXPECT_EQ(u(2, 1), 0.75 * s) << what;
      const double zs[] = {1.25 / s, 0, -1.25 / s};
      for (int i = 1; i <= n; ++i) EXPECT_EQ(z(i, 1), zs[i - 1]) << what << ", Z row " << i;
      if (kind == 1) {
        const double fs[] = {2 / s, -0.75 / s, -1.25 / s};
        for (int i = 1; i <= n; ++i) EXPECT_EQ(f(i, 1), fs[i - 1]) << what << ", F row " << i;
        expect_untouched_outside(f, n, naxes, what + ", F");
      } else {
        expect_untouched_outside(f, 0, 0, what + ", F");
      }
      EXPECT_EQ(work[0], zs[0] * zs[0] + zs[2] * zs[2]) << what << ": the sum of squares of Z";
      EXPECT_EQ(work[1], mark) << what;
      expect_untouched_outside(u, p, naxes, what + ", U");
      expect_untouched_outside(z, n, naxes, what + ", Z");
    }
}

// n = 3 sites, p = 2 species, one axis with lambda = 4, weights whose reciprocal
// square roots are powers of 2.
TEST(scalecca, keeps_u_and_fills_only_the_blocks_in_use) {
  const int n = 3, p = 2, naxes = 1, lang = 2, printlevel = 0;
  const std::vector<double> invr = {2, 0.5, 4}, invc = {0.5, 2};
  for (int kind : {1, 2})
    for (int scaling : {1, 2}) {
      const std::string what = "kind " + std::to_string(kind) + ", scaling " + std::to_string(scaling);
      array qbar, a, u, uhat, ul, species, sites, z;
      fill(qbar, n, {{1, 2}, {0, -1}, {-1, -1}});
      fill(a, n, {{1, 1}, {0, 0}, {-1, -1}});  // another matrix than qbar, as in a residual analysis
      fill(u, p, {{0.5}, {0.75}});
      const array u_before = u;
      std::vector<double> sqrtval = {2, mark};
      scalecca(n, p, ld, lang, scaling, kind, naxes, qbar.data(), a.data(), invr.data(), invc.data(), sqrtval.data(),
               u.data(), uhat.data(), ul.data(), species.data(), sites.data(), z.data(), printlevel, no_channel);
      EXPECT_EQ(u.a, u_before.a) << what << ": U changed";
      // ul = U / 2; uhat = qbar ul = (1, -0.375, -0.625), from qbar in both kinds.
      EXPECT_EQ(ul(1, 1), 0.25) << what;
      EXPECT_EQ(ul(2, 1), 0.375) << what;
      const double uh[] = {1, -0.375, -0.625};
      for (int i = 1; i <= n; ++i) EXPECT_EQ(uhat(i, 1), uh[i - 1]) << what << ", U^ row " << i;
      // Species: V = invc U = (0.25, 1.5), times sqrt(lambda) under scaling 2.
      const double s = scaling == 2 ? 2 : 1;
      EXPECT_EQ(species(1, 1), 0.25 * s) << what;
      EXPECT_EQ(species(2, 1), 1.5 * s) << what;
      // Sites: V-hat = invr uhat, times sqrt(lambda) under scaling 1.
      if (kind == 1) {
        for (int i = 1; i <= n; ++i)
          EXPECT_EQ(sites(i, 1), invr[i - 1] * uh[i - 1] * (scaling == 1 ? 2 : 1)) << what << ", site " << i;
        expect_untouched_outside(sites, n, naxes, what + ", sites");
      } else {
        expect_untouched_outside(sites, 0, 0, what + ", sites");
      }
      // Z = invr A U = invr (1.25, 0, -1.25), over sqrt(lambda) under scaling 2.
      const double au[] = {1.25, 0, -1.25};
      for (int i = 1; i <= n; ++i) EXPECT_EQ(z(i, 1), invr[i - 1] * au[i - 1] / s) << what << ", Z row " << i;
      expect_untouched_outside(ul, p, naxes, what + ", ul");
      expect_untouched_outside(uhat, n, naxes, what + ", U^");
      expect_untouched_outside(species, p, naxes, what + ", species");
      expect_untouched_outside(z, n, naxes, what + ", Z");
    }
}

}  // namespace
