#include "kernels/svd.h"
#include "kernels/fast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kernels/kernel_checks.h"
#include "kernels/limits.h"
#include "kernels/run_control.h"
#include "kernels/sweeps.inc"
#include "support/recording_policy.h"

namespace {

using kernel_checks::eps;
using kernel_checks::ld;
using kernel_checks::matrix;
using kernel_checks::threshold;

// A = U diag(w) V' with u m x n and v n x n; v holds V itself, not its transpose. w stays in the
// order svdcmp leaves it, which need not be sorted.
struct svd_result {
  matrix u, v;
  std::vector<double> w;
};

// svdcmp overwrites its input with U, so u starts as a copy of a and the caller's matrix survives
// for the residual. The call passes ld for both u and v, so a must have been built at that default
// leading dimension.
svd_result decompose(const matrix& a) {
  svd_result r{a, matrix(a.n, a.n), std::vector<double>(a.n)};
  std::vector<double> t(a.n);
  svdcmp(a.m, a.n, r.u.data(), r.v.data(), r.w.data(), t.data(), ld);
  return r;
}

// A test matrix with m >= n, and its singular values when known by construction.
struct svd_case {
  std::string what;
  matrix a;
  std::vector<double> singular_values;  // sorted; empty when not known
};

// P diag(sigma) Q' with random orthonormal P (m x n) and Q (n x n).
svd_case with_singular_values(const std::string& what, int m, std::vector<double> sigma) {
  // The length of sigma sets n, and m must be at least n because the product reads the first n
  // columns of P.
  const int n = static_cast<int>(sigma.size());
  const matrix p = kernel_checks::random_orthogonal(m);  // its first n columns are used
  const matrix q = kernel_checks::random_orthogonal(n);
  const matrix a = kernel_checks::scaled_product(p, sigma, q);
  // Sorted to match the sorted w of the comparison: {1, 1, 1, 2, 2, 5, 0, 0, 3} becomes {0, 0, 1,
  // 1, 1, 2, 2, 3, 5}.
  std::sort(sigma.begin(), sigma.end());
  return {what, a, sigma};
}

// The cases draw from one random sequence, so inserting or moving a random case changes the
// matrices of those after it. An empty list of singular values leaves only the invariants to
// check.
std::vector<svd_case> svd_cases() {
  std::vector<svd_case> cases;
  const int shapes[][2] = {{1, 1},  {2, 2},   {5, 3},   {5, 5},   {30, 30}, {31, 30},
                           {60, 5}, {60, 60}, {ld, 37}, {ld, ld}, {3, 1}};
  for (const auto& s : shapes)
    cases.push_back({"random " + std::to_string(s[0]) + " x " + std::to_string(s[1]),
                     kernel_checks::random_matrix(s[0], s[1]),
                     {}});

  // The norm is 0 here, so scale_of divides by 1 and the bound becomes absolute: 30 * 6 * eps,
  // about 4e-14.
  cases.push_back({"zero", matrix(6, 4), std::vector<double>(4, 0.0)});

  // Singular values are magnitudes, so the entry -1 is expected as 1; the repeated 2 must appear
  // twice.
  matrix diag(7, 5);
  const double dv[] = {3.0, -1.0, 2.0, 2.0, 0.5};
  for (int i = 1; i <= 5; ++i) diag(i, i) = dv[i - 1];
  cases.push_back({"diagonal with signs", diag, {0.5, 1.0, 2.0, 2.0, 3.0}});

  // The first, an inner and the last column, since the zero can meet the reduction at its start,
  // midway or at its end.
  for (int col : {1, 4, 8}) {
    matrix z = kernel_checks::random_matrix(12, 8);
    for (int i = 1; i <= 12; ++i) z(i, col) = 0.0;
    cases.push_back({"zero column " + std::to_string(col), z, {}});
  }
  for (int row : {1, 5}) {
    matrix z = kernel_checks::random_matrix(9, 9);
    for (int j = 1; j <= 9; ++j) z(row, j) = 0.0;
    cases.push_back({"zero row " + std::to_string(row), z, {}});
  }

  // Columns that depend on others: rank 3 in 30 x 20.
  {
    // A 30 x 3 matrix times a 3 x 20 one has rank at most 3, so at least 17 of the 20 singular
    // values are 0 up to rounding.
    const matrix b = kernel_checks::random_matrix(30, 3);
    const matrix c = kernel_checks::random_matrix(20, 3);
    matrix a = kernel_checks::times_transpose(b, c, 3);
    cases.push_back({"rank 3 of 20", a, {}});
  }
  cases.push_back(with_singular_values("repeated singular values", 14,
                                       {1.0, 1.0, 1.0, 2.0, 2.0, 5.0, 0.0, 0.0, 3.0}));
  cases.push_back(
      with_singular_values("all singular values equal", 8, std::vector<double>(8, 2.0)));
  // Errors are judged against the norm, about 1e8, which allows about 30 * 10 * eps * 1e8 =
  // 6.7e-6. The value 1e-8 is therefore tested for absolute error, not for relative accuracy.
  cases.push_back(with_singular_values("widely spread", 10, {1.0e-8, 1.0e-4, 1.0, 1.0e4, 1.0e8}));

  // Columns of very different scales.
  matrix graded = kernel_checks::random_matrix(15, 10);
  // Column j is scaled by 2^(3j - 15), from 2^-12 for the first to 2^15 for the last; a power of
  // two adds no rounding.
  for (int j = 1; j <= 10; ++j)
    for (int i = 1; i <= 15; ++i) graded(i, j) = std::ldexp(graded(i, j), 3 * j - 15);
  cases.push_back({"graded columns", graded, {}});
  return cases;
}

// ||A - U diag(w) V'||
double reconstruction_residual(const matrix& a, const svd_result& r) {
  // Returns the unscaled Frobenius norm; callers divide by norm, size and eps. V is read as (j, k)
  // to apply its transpose, and w counts from 0 while the matrices count from 1.
  double s2 = 0.0;
  for (int i = 1; i <= a.m; ++i)
    for (int j = 1; j <= a.n; ++j) {
      double s = 0.0;
      for (int k = 1; k <= a.n; ++k) s += r.u(i, k) * r.w[k - 1] * r.v(j, k);
      s2 += (a(i, j) - s) * (a(i, j) - s);
    }
  return std::sqrt(s2);
}

TEST(svdcmp, invariants_over_a_table_of_matrices) {
  kernel_checks::reset_random();
  for (const auto& t : svd_cases()) {
    SCOPED_TRACE(t.what);
    const int m = t.a.m, n = t.a.n;
    const svd_result r = decompose(t.a);
    const double anorm = kernel_checks::scale_of(kernel_checks::frobenius(t.a));

    EXPECT_LT(reconstruction_residual(t.a, r) / (anorm * m * eps), threshold) << "A = U diag(w) V'";
    // This holds for rank-deficient cases too: columns of U that belong to zero singular values
    // must still be orthonormal.
    EXPECT_LT(kernel_checks::orthonormality_error(r.u, m, n) / (m * eps), threshold) << "U'U = I";
    EXPECT_LT(kernel_checks::orthonormality_error(r.v, n, n) / (n * eps), threshold) << "V'V = I";
    for (int k = 0; k < n; ++k) EXPECT_GE(r.w[k], 0.0) << "w(" << k + 1 << ")";

    if (!t.singular_values.empty()) {
      // Sorting a copy keeps the comparison independent of the order in which svdcmp returns the
      // values.
      std::vector<double> sorted = r.w;
      std::sort(sorted.begin(), sorted.end());
      for (int k = 0; k < n; ++k)
        EXPECT_LT(std::fabs(sorted[k] - t.singular_values[k]) / (anorm * m * eps), threshold)
            << "singular value " << k + 1;
    }
  }
}

TEST(svdcmp, fewer_rows_than_columns) {
  kernel_checks::reset_random();
  // The program transposes a wide matrix before it calls svdcmp, but the reduction skips
  // every reflection below the last row, so a wide matrix decomposes too, with at least
  // n - m zero singular values.
  const int shapes[][2] = {{1, 4}, {3, 5}, {10, 30}};
  for (const auto& sh : shapes) {
    const int m = sh[0], n = sh[1];
    SCOPED_TRACE(std::to_string(m) + " x " + std::to_string(n));
    const matrix a = kernel_checks::random_matrix(m, n);
    const svd_result r = decompose(a);
    const double anorm = kernel_checks::frobenius(a);
    // The ratio uses n, the larger dimension here. U is not tested for orthonormality, because n
    // columns of length m < n cannot all be orthonormal.
    EXPECT_LT(reconstruction_residual(a, r) / (anorm * n * eps), threshold) << "A = U diag(w) V'";
    EXPECT_LT(kernel_checks::orthonormality_error(r.v, n, n) / (n * eps), threshold) << "V'V = I";
    int zeros = 0;
    for (int k = 0; k < n; ++k) {
      EXPECT_GE(r.w[k], 0.0) << "w(" << k + 1 << ")";
      // A value counts as zero when it is within rounding of the matrix norm; the 3 x 5 case needs
      // at least 2 of them.
      if (r.w[k] / (anorm * n * eps) < threshold) ++zeros;
    }
    EXPECT_GE(zeros, n - m);
  }
}

TEST(svdcmp, one_by_one_signs) {
  // U comes back as -1 whatever the sign; V carries the sign of a, w its magnitude.
  for (double a : {2.0, 2.5, 0.1, 7.0e5, -3.0, -0.1, -1.0e-3}) {
    const svd_result r = decompose([&] {
      matrix x(1, 1);
      x(1, 1) = a;
      return x;
    }());
    EXPECT_EQ(r.w[0], std::fabs(a)) << "a = " << a;
    // The signs must multiply back to a: for 2 it is (-1)(2)(-1), for -3 it is (-1)(3)(1).
    EXPECT_EQ(r.v(1, 1), a > 0 ? -1.0 : 1.0) << "a = " << a;
    EXPECT_NEAR(r.u(1, 1), -1.0, 2 * eps) << "a = " << a;
  }
}

// The minus signs of U and V cancel, as in (-1)(3)(-1) = 3. w is compared index by index, so this
// also pins that a diagonal input keeps its order.
TEST(svdcmp, positive_diagonal_gives_minus_identity) {
  const double diag[] = {3.0, 0.25, 7.0, 1.0, 2.0};
  for (int m : {5, 8}) {
    matrix a(m, 5);
    for (int i = 1; i <= 5; ++i) a(i, i) = diag[i - 1];
    const svd_result r = decompose(a);
    for (int i = 1; i <= 5; ++i) {
      EXPECT_EQ(r.w[i - 1], diag[i - 1]) << "m = " << m << ", w(" << i << ")";
      for (int j = 1; j <= 5; ++j)
        EXPECT_EQ(r.v(i, j), i == j ? -1.0 : 0.0) << "V(" << i << ", " << j << ")";
    }
    for (int i = 1; i <= m; ++i)
      for (int j = 1; j <= 5; ++j) {
        if (i == j)
          EXPECT_NEAR(r.u(i, j), -1.0, 2 * eps) << "U(" << i << ", " << i << ")";
        else
          EXPECT_EQ(r.u(i, j), 0.0) << "U(" << i << ", " << j << ")";
      }
  }
}

TEST(svdcmp, zero_first_column_gives_an_exact_zero) {
  kernel_checks::reset_random();
  for (int m : {6, 10}) {
    matrix a = kernel_checks::random_matrix(m, 6);
    for (int i = 1; i <= m; ++i) a(i, 1) = 0.0;
    const svd_result r = decompose(a);
    // The zero must be exact and stay at the index of the zero column; the other five random
    // columns are independent, so their values are positive.
    EXPECT_EQ(r.w[0], 0.0) << "m = " << m;
    for (int k = 1; k < 6; ++k) EXPECT_GT(r.w[k], 0.0) << "m = " << m << ", w(" << k + 1 << ")";
  }
}

TEST(svdcmp, pauses_after_thirty_sweeps_without_convergence) {
  // A value that is not a number keeps every superdiagonal element from becoming
  // negligible.
  matrix a(2, 2);
  a(1, 1) = 1.0;
  a(2, 1) = std::numeric_limits<double>::quiet_NaN();
  a(1, 2) = 2.0;
  a(2, 2) = 3.0;
  std::vector<double> w(2), t(2);
  matrix v(2, 2);
  // Stays installed to the end of the test, so the final count also covers the svdcmp_try and
  // svdcmp calls in the loop.
  recording_policy policy(true);
  EXPECT_THROW(svdcmp(2, 2, a.data(), v.data(), w.data(), t.data(), ld), run_paused);
  EXPECT_EQ(policy.pauses(), std::vector<std::string>{"No convergence in svdcmp"});

  // svdcmp_try of every kernel set returns false instead, without pausing, and gives
  // the bits of svdcmp when it converges.
  std::vector<const kernel_set*> sets{&plain_kernel_set()};
  for (int k = 0; k < fast_kernel_set_count(); ++k) sets.push_back(&fast_kernel_set(k));
  for (const kernel_set* set : sets) {
    matrix b(2, 2), v2(2, 2);
    b(1, 1) = 1.0, b(2, 1) = std::numeric_limits<double>::quiet_NaN(), b(1, 2) = 2.0, b(2, 2) = 3.0;
    EXPECT_FALSE(set->svdcmp_try(2, 2, b.data(), v2.data(), w.data(), t.data(), ld)) << set->name;
    matrix c(3, 2), d(3, 2), vc(2, 2), vd(2, 2);
    // Listed row by row: (1 4; 2 -1; 0.5 3). Both routines get the same input, and their results
    // are compared without tolerance.
    const double values[6] = {1, 4, 2, -1, 0.5, 3};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 2; ++j) c(i, j) = d(i, j) = values[(i - 1) * 2 + j - 1];
    std::vector<double> wc(2), tc(2), wd(2), td(2);
    EXPECT_TRUE(set->svdcmp_try(3, 2, c.data(), vc.data(), wc.data(), tc.data(), ld)) << set->name;
    set->svdcmp(3, 2, d.data(), vd.data(), wd.data(), td.data(), ld);
    EXPECT_EQ(wc, wd) << set->name;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 2; ++j) EXPECT_EQ(c(i, j), d(i, j)) << set->name;
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 2; ++j) EXPECT_EQ(vc(i, j), vd(i, j)) << set->name;
  }
  // Still the one pause from the direct svdcmp call above.
  EXPECT_EQ(policy.pauses().size(), 1u);
}

TEST(pythag, values) {
  const double root2 = std::sqrt(2.0);
  const struct {
    double a, b, want;
  } exact[] = {
      {3.0, 4.0, 5.0},
      {-4.0, 3.0, 5.0},
      {0.0, 0.0, 0.0},
      {-2.5, 0.0, 2.5},
      {0.0, -2.5, 2.5},
      // Equal magnitudes: a sqrt(2), also where the squares would overflow or underflow.
      {1.5, 1.5, 1.5 * root2},
      {-1.5, 1.5, 1.5 * root2},
      {1.0e300, -1.0e300, 1.0e300 * root2},
      {1.0e-300, 1.0e-300, 1.0e-300 * root2},
  };
  for (const auto& c : exact)
    EXPECT_EQ(pythag(c.a, c.b), c.want) << "pythag(" << c.a << ", " << c.b << ")";

  // Squares far outside the range of doubles.
  EXPECT_NEAR(pythag(3.0e300, 4.0e300), 5.0e300, 2 * eps * 5.0e300);
  // The square of 3e-300 would underflow to 0. The tolerance, about 2.2e-315, is subnormal but not
  // zero, so it still allows a rounding error.
  EXPECT_NEAR(pythag(3.0e-300, -4.0e-300), 5.0e-300, 2 * eps * 5.0e-300);
}

}  // namespace

namespace {

// A rotation sink that applies nothing: the sweeps alone are under test.
struct no_rotations {
  void down(int) {}
  void up(int) {}
  void fixed(int, int) {}
  void rotate(double, double) {}
  void negate(int) {}
  void settle() {}
};

}  // namespace

TEST(svdcmp, split_search_stays_inside_the_arrays_whatever_the_scale) {
  // With a scale that is not a number no element is negligible: the walk must still end
  // at the first element, not read before it (the address sanitizer sees such a read).
  for (double nu : {std::numeric_limits<double>::quiet_NaN(), 1.0}) {
    std::vector<double> w{1.0, 2.0, 3.0}, t{std::numeric_limits<double>::quiet_NaN(), 0.5, 0.25};
    no_rotations u, v;
    const bool converged = svd_sweeps(3, w.data(), t.data(), nu, u, v, true);
    if (std::isnan(nu)) {
      EXPECT_FALSE(converged);
    }
  }
}
