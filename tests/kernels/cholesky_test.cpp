// The Cholesky factor and the triangular solves, by scale-free residual ratios on random
// and ill-conditioned matrices at odd leading dimensions, and the refusals of a matrix
// that is not (or not clearly) positive definite.
#include "kernels/cholesky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kernels/kernel_checks.h"
#include "kernels/triangular.h"

namespace {

using kernel_checks::eps;
using kernel_checks::frobenius;
using kernel_checks::matrix;
using kernel_checks::threshold;

constexpr int ld = 37;  // odd, and larger than every order below

// A symmetric positive definite matrix B'B + shift I of order n, with its upper
// triangle set to NaN: the kernels must not read it.
matrix positive_definite(int n, double shift) {
  const matrix b = kernel_checks::random_matrix(n + 3, n);
  matrix a(n, n, ld);
  for (int j = 1; j <= n; ++j)
    for (int i = j; i <= n; ++i) {
      double s = 0;
      for (int k = 1; k <= n + 3; ++k) s += b(k, i) * b(k, j);
      a(i, j) = s + (i == j ? shift : 0.0);
      if (i != j) a(j, i) = std::numeric_limits<double>::quiet_NaN();
    }
  return a;
}

// The full symmetric matrix of the lower triangle of a.
matrix symmetric_of(const matrix& a) {
  matrix s(a.m, a.n, a.ld);
  for (int j = 1; j <= a.n; ++j)
    for (int i = j; i <= a.n; ++i) s(i, j) = s(j, i) = a(i, j);
  return s;
}

matrix lower_times(const matrix& l, const matrix& x, bool transposed) {
  matrix c(x.m, x.n, ld);
  for (int j = 1; j <= x.n; ++j)
    for (int i = 1; i <= l.n; ++i) {
      double s = 0;
      for (int k = 1; k <= l.n; ++k) s += (transposed ? l(k, i) : l(i, k)) * x(k, j);
      c(i, j) = s;
    }
  return c;
}

matrix difference(const matrix& x, const matrix& y) {
  matrix d(x.m, x.n, ld);
  for (int j = 1; j <= x.n; ++j)
    for (int i = 1; i <= x.m; ++i) d(i, j) = x(i, j) - y(i, j);
  return d;
}

}  // namespace

TEST(cholesky, factor_and_solves_have_small_residuals) {
  kernel_checks::reset_random();
  // A well-conditioned matrix and one whose condition number is about 1e10.
  for (const double shift : {1.0, 1e-9})
    for (const int n : {1, 2, 5, 17, 30}) {
      SCOPED_TRACE(testing::Message() << "n " << n << " shift " << shift);
      const matrix a = positive_definite(n, shift);
      const matrix full = symmetric_of(a);
      matrix l(n, n, ld);
      for (double& x : l.a) x = 7;  // the upper triangle must come back 0
      ASSERT_TRUE(cholesky(a.a.data(), n, ld, l.data(), ld, 1e-14));
      for (int j = 1; j <= n; ++j) {
        EXPECT_GT(l(j, j), 0);
        for (int i = 1; i < j; ++i) EXPECT_EQ(l(i, j), 0);
      }
      matrix lt(n, n, ld);
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) lt(i, j) = l(j, i);
      const matrix llt = lower_times(l, lt, false);
      EXPECT_LT(frobenius(difference(llt, full)) / (n * eps * frobenius(full)), threshold);

      // L X = B and L' X = B for four right-hand sides; the upper triangle of l is not
      // read, so NaN there changes nothing.
      for (int j = 2; j <= n; ++j)
        for (int i = 1; i < j; ++i) l(i, j) = std::numeric_limits<double>::quiet_NaN();
      const matrix b = kernel_checks::random_matrix(n, 4);
      for (const bool transposed : {false, true}) {
        SCOPED_TRACE(transposed ? "L'" : "L");
        matrix x(n, 4, ld);
        for (int j = 1; j <= 4; ++j)
          for (int i = 1; i <= n; ++i) x(i, j) = b(i, j);
        if (transposed)
          solve_lower_transposed(l.data(), n, ld, x.data(), 4, ld);
        else
          solve_lower(l.data(), n, ld, x.data(), 4, ld);
        matrix lc(n, n, ld);
        for (int j = 1; j <= n; ++j)
          for (int i = j; i <= n; ++i) lc(i, j) = l(i, j);
        const double ratio = frobenius(difference(lower_times(lc, x, transposed), b)) /
                             (n * eps * frobenius(lc) * frobenius(x));
        EXPECT_LT(ratio, threshold);
      }
    }
}

TEST(cholesky, refuses_what_is_not_clearly_positive_definite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct refusal {
    const char* what;
    std::vector<double> a;  // 2 x 2, column by column
    double tolerance;
    bool factored;
  } cases[] = {
      {"two equal columns", {1, 1, nan, 1}, 0, false},
      {"negative definite", {-1, 0, nan, -1}, 0, false},
      {"indefinite", {1, 2, nan, 1}, 0, false},
      {"a pivot that is not a number", {nan, 0, nan, 1}, 0, false},
      {"a second pivot 1e-12 of its diagonal, tolerance 1e-10", {1, 1, nan, 1 + 1e-12}, 1e-10, false},
      {"the same, tolerance 1e-14", {1, 1, nan, 1 + 1e-12}, 1e-14, true},
      {"a zero matrix of order 2", {0, 0, nan, 0}, 0, false},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> l(4);
    EXPECT_EQ(cholesky(c.a.data(), 2, 2, l.data(), 2, c.tolerance), c.factored);
  }
  // Order 0: nothing to factor.
  EXPECT_TRUE(cholesky(nullptr, 0, 1, nullptr, 1, 0));
}
