#include "kernels/tridiag.h"
#include "kernels/fast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kernels/kernel_checks.h"
#include "support/recording_policy.h"

namespace {

using kernel_checks::eps;
using kernel_checks::ld;
using kernel_checks::matrix;
using kernel_checks::threshold;

const double nan = std::numeric_limits<double>::quiet_NaN();

// A symmetric test matrix, and its eigenvalues when they are known by construction.
struct symmetric_case {
  std::string what;
  matrix a;
  std::vector<double> eigenvalues;  // empty when not known
};

// Q diag(lambda) Q' with a random orthogonal Q.
symmetric_case with_spectrum(const std::string& what, std::vector<double> lambda) {
  const int n = static_cast<int>(lambda.size());
  const matrix q = kernel_checks::random_orthogonal(n);
  matrix a = kernel_checks::scaled_product(q, lambda, q);
  for (int j = 1; j <= n; ++j)  // exactly symmetric
    for (int i = j + 1; i <= n; ++i) a(j, i) = a(i, j);
  std::sort(lambda.begin(), lambda.end());
  return {what, a, lambda};
}

std::vector<symmetric_case> symmetric_cases() {
  std::vector<symmetric_case> cases;
  for (int n : {1, 2, 5, 30, 60, ld})
    cases.push_back({"random " + std::to_string(n), kernel_checks::random_symmetric(n), {}});

  matrix zero(7, 7);
  cases.push_back({"zero", zero, std::vector<double>(7, 0.0)});

  matrix diag(6, 6);
  const double dv[] = {3.0, -1.0, 2.0, 2.0, 0.5, 0.0};
  for (int i = 1; i <= 6; ++i) diag(i, i) = dv[i - 1];
  cases.push_back({"diagonal", diag, {-1.0, 0.0, 0.5, 2.0, 2.0, 3.0}});

  // Rows 4 and 9 (and the columns) zero: those rows need no reflection, in the middle
  // of the reduction.
  matrix holes = kernel_checks::random_symmetric(12);
  for (int k = 1; k <= 12; ++k) holes(4, k) = holes(k, 4) = holes(9, k) = holes(k, 9) = 0.0;
  cases.push_back({"zero rows and columns", holes, {}});

  // A row whose entries left of the diagonal are zero, with the rest of the matrix full.
  matrix left = kernel_checks::random_symmetric(8);
  for (int k = 1; k <= 4; ++k) left(5, k) = left(k, 5) = 0.0;
  cases.push_back({"row zero left of the diagonal", left, {}});

  // Already tridiagonal.
  matrix tri(20, 20);
  for (int i = 1; i <= 20; ++i) {
    tri(i, i) = kernel_checks::uniform();
    if (i > 1) tri(i, i - 1) = tri(i - 1, i) = kernel_checks::uniform();
  }
  cases.push_back({"tridiagonal", tri, {}});

  cases.push_back(
      with_spectrum("repeated eigenvalues", {1.0, 1.0, 1.0, 2.0, 2.0, 5.0, -3.0, -3.0, 0.0, 1.0}));
  cases.push_back(with_spectrum("all eigenvalues equal", std::vector<double>(9, 4.0)));
  cases.push_back(with_spectrum("rank 3 of 25", [] {
    std::vector<double> l(25, 0.0);
    l[3] = 9.0;
    l[11] = 4.0;
    l[20] = 1.0;
    return l;
  }()));
  cases.push_back(with_spectrum("widely spread", {1.0e-8, 1.0e-4, 1.0, 1.0e4, 1.0e8, -1.0e6}));
  return cases;
}

// ||Q' A Q - T|| with T the tridiagonal matrix of (d, e) as tred2 leaves them.
double reduction_residual(const matrix& a, const matrix& q, const double* d, const double* e) {
  const int n = a.n;
  matrix aq(n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double s = 0.0;
      for (int k = 1; k <= n; ++k) s += a(i, k) * q(k, j);
      aq(i, j) = s;
    }
  double r2 = 0.0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double s = 0.0;
      for (int k = 1; k <= n; ++k) s += q(k, i) * aq(k, j);
      double t = 0.0;
      if (i == j) t = d[i - 1];
      if (i == j + 1) t = e[i - 1];
      if (j == i + 1) t = e[j - 1];
      r2 += (s - t) * (s - t);
    }
  return std::sqrt(r2);
}

// ||A Z - Z diag(d)||
double eigen_residual(const matrix& a, const matrix& z, const double* d) {
  const int n = a.n;
  double r2 = 0.0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double s = 0.0;
      for (int k = 1; k <= n; ++k) s += a(i, k) * z(k, j);
      const double r = s - z(i, j) * d[j - 1];
      r2 += r * r;
    }
  return std::sqrt(r2);
}

TEST(tred2_tqli, invariants_over_a_table_of_matrices) {
  kernel_checks::reset_random();
  for (const auto& t : symmetric_cases()) {
    SCOPED_TRACE(t.what);
    const int n = t.a.n;
    const double denom = kernel_checks::scale_of(kernel_checks::frobenius(t.a)) * n * eps;

    // Only the diagonal and the lower triangle may be read: fill the upper one with
    // values that are not numbers.
    matrix z = t.a;
    for (int j = 2; j <= n; ++j)
      for (int i = 1; i < j; ++i) z(i, j) = nan;
    std::vector<double> d(n), e(n);
    tred2(z.data(), n, ld, d.data(), e.data());

    EXPECT_EQ(e[0], 0.0);
    EXPECT_LT(kernel_checks::orthonormality_error(z, n, n) / (n * eps), threshold) << "Q'Q = I";
    EXPECT_LT(reduction_residual(t.a, z, d.data(), e.data()) / denom, threshold) << "Q'AQ = T";

    tqli(d.data(), e.data(), n, ld, z.data());
    EXPECT_LT(kernel_checks::orthonormality_error(z, n, n) / (n * eps), threshold) << "Z'Z = I";
    EXPECT_LT(eigen_residual(t.a, z, d.data()) / denom, threshold) << "AZ = Z diag(d)";

    if (!t.eigenvalues.empty()) {
      std::vector<double> sorted = d;
      std::sort(sorted.begin(), sorted.end());
      for (int k = 0; k < n; ++k)
        EXPECT_LT(std::fabs(sorted[k] - t.eigenvalues[k]) / denom, threshold)
            << "eigenvalue " << k + 1;
    }
  }
}

TEST(tred2_tqli, order_one) {
  double a = -2.5, d = nan, e = nan;
  tred2(&a, 1, ld, &d, &e);
  EXPECT_EQ(d, -2.5);
  EXPECT_EQ(e, 0.0);
  EXPECT_EQ(a, 1.0);

  // tqli returns at once and leaves everything as it was.
  e = 7.0;
  tqli(&d, &e, 1, ld, &a);
  EXPECT_EQ(d, -2.5);
  EXPECT_EQ(e, 7.0);
  EXPECT_EQ(a, 1.0);
}

TEST(tred2_tqli, order_two) {
  // A 2 x 2 matrix is already tridiagonal: Q = I and T is read off.
  matrix z(2, 2);
  z(1, 1) = 2.0;
  z(2, 1) = 1.0;
  z(1, 2) = nan;  // upper triangle not read
  z(2, 2) = 2.0;
  double d[2], e[2];
  tred2(z.data(), 2, ld, d, e);
  EXPECT_EQ(d[0], 2.0);
  EXPECT_EQ(d[1], 2.0);
  EXPECT_EQ(e[0], 0.0);
  EXPECT_EQ(e[1], 1.0);
  EXPECT_EQ(z(1, 1), 1.0);
  EXPECT_EQ(z(2, 1), 0.0);
  EXPECT_EQ(z(1, 2), 0.0);
  EXPECT_EQ(z(2, 2), 1.0);

  // One rotation by 45 degrees gives the eigenvalues 1 and 3.
  tqli(d, e, 2, ld, z.data());
  std::vector<double> sorted(d, d + 2);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_NEAR(sorted[0], 1.0, 4 * eps);
  EXPECT_NEAR(sorted[1], 3.0, 4 * eps);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) EXPECT_NEAR(std::fabs(z(i, j)), std::sqrt(0.5), 4 * eps);
}

TEST(tred2_tqli, diagonal_input_keeps_its_order_and_the_identity) {
  const double diag[] = {3.0, -1.0, 2.0, 2.0, 0.5, 0.0, -7.25};
  const int n = 7;
  matrix z(n, n);
  for (int i = 1; i <= n; ++i) z(i, i) = diag[i - 1];
  double d[n], e[n];
  tred2(z.data(), n, ld, d, e);
  tqli(d, e, n, ld, z.data());
  for (int i = 1; i <= n; ++i) {
    EXPECT_EQ(d[i - 1], diag[i - 1]) << "eigenvalue " << i;
    for (int j = 1; j <= n; ++j)
      EXPECT_EQ(z(i, j), i == j ? 1.0 : 0.0) << "(" << i << ", " << j << ")";
  }
}

TEST(tred2_tqli, stops_after_fifty_sweeps_without_convergence) {
  // An off-diagonal element next to a value that is not a number is never negligible.
  matrix z(3, 3);
  for (int i = 1; i <= 3; ++i) z(i, i) = 1.0;
  double d[3] = {1.0, nan, 2.0}, e[3] = {0.0, 1.0, 1.0};
  recording_policy policy;
  try {
    tqli(d, e, 3, ld, z.data());
    ADD_FAILURE() << "no stop";
  } catch (const run_stopped& s) {
    EXPECT_EQ(s.message, "Too many iterations in TQLI");
    EXPECT_EQ(s.status, status_stopped);
  }
  // tqli_try of every kernel set says so instead, without reaching the policy, and
  // converges to the bits of tqli otherwise.
  std::vector<const kernel_set*> sets{&plain_kernel_set()};
  for (int k = 0; k < fast_kernel_set_count(); ++k) sets.push_back(&fast_kernel_set(k));
  for (const kernel_set* set : sets) {
    double d2[3] = {1.0, nan, 2.0}, e2[3] = {0.0, 1.0, 1.0};
    matrix z2(3, 3);
    EXPECT_FALSE(set->tqli_try(d2, e2, 3, ld, z2.data())) << set->name;
    double d3[3] = {1.0, 3.0, 2.0}, e3[3] = {0.0, 1.0, 1.0}, d4[3] = {1.0, 3.0, 2.0}, e4[3] = {0.0, 1.0, 1.0};
    matrix z3(3, 3), z4(3, 3);
    for (int i = 1; i <= 3; ++i) z3(i, i) = z4(i, i) = 1.0;
    EXPECT_TRUE(set->tqli_try(d3, e3, 3, ld, z3.data())) << set->name;
    set->tqli(d4, e4, 3, ld, z4.data());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(d3[i], d4[i]) << set->name;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_EQ(z3(i, j), z4(i, j)) << set->name;
  }
}

}  // namespace
