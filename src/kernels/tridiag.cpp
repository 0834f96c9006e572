// Eigenvalues and eigenvectors of a real symmetric matrix: Householder reduction to
// tridiagonal form (tred2), then QL iterations with implicit shifts (tqli).
// tred2 keeps each Householder vector in the lower triangle and its scaled copy in
// the upper triangle, then accumulates the reflections into Q in place; tqli applies
// each plane rotation of its sweeps to Q, whose columns end as the eigenvectors.
// Every sum starts at 0 and runs over increasing k; every formula is evaluated left
// to right as written, so that the results are the same bits on every run.
#include "kernels/tridiag.h"

#include <cmath>

#include "kernels/limits.h"
#include "kernels/matrix.h"
#include "kernels/run_control.h"
#include "kernels/svd.h"

// tred2: Q' A Q = T, T symmetric tridiagonal, by Householder reflections.
//   a [in,out]  n x n, leading dimension ld; the diagonal and lower triangle are read,
//               the upper triangle is scratch; on exit holds the orthogonal Q
//   d [out]     d(i) = T(i, i)
//   e [out]     e(1) = 0, e(i) = T(i, i - 1) for i = 2..n
namespace plain {
#include "kernels/sweeps.inc"
#include "kernels/plain_rotations.inc"

namespace {
// With accumulate false, d and e only (the diagonal after the reduction is d).
void tred2_run(double* a_, const int& n, const int& ld, double* d_, double* e_, bool accumulate) {
  mat a{a_, ld};
  vec d{d_}, e{e_};

  // Reduce the rows from the last up to the second. While it is reduced, row i holds
  // its Householder vector u in a(i, 1..l); d(i) keeps h = |u|^2 / 2, or 0 when the
  // row needs no reflection.
  if (n > 1) {
    for (int i = n; i >= 2; --i) {
      const int l = i - 1;
      double h = 0.0;
      double sigma = 0.0;
      if (l == 1) {
        // A single element left of the diagonal is already tridiagonal.
        e(i) = a(i, 1);
      } else {
        for (int k = 1; k <= l; ++k) sigma = sigma + std::fabs(a(i, k));
        if (sigma == 0.0) {
          // Nothing to annihilate: no reflection for this row.
          e(i) = a(i, l);
        } else {
          // Scale the row by sigma, so that the sum of squares neither overflows nor
          // underflows, and form u.
          for (int k = 1; k <= l; ++k) {
            a(i, k) = a(i, k) / sigma;
            h = h + a(i, k) * a(i, k);
          }
          double f = a(i, l);
          // g takes the sign opposite to f, so that f - g does not cancel; a zero f
          // counts as non-negative.
          double g = f >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
          e(i) = sigma * g;
          h = h - f * g;
          a(i, l) = f - g;

          // p = A u / h into e(1..l), and u / h into the upper triangle (column i).
          // g is one running sum over k = 1..l, taking A(j, k) from the lower triangle.
          f = 0.0;
          for (int j = 1; j <= l; ++j) {
            a(j, i) = a(i, j) / h;
            g = 0.0;
            for (int k = 1; k <= j; ++k) g = g + a(j, k) * a(i, k);
            for (int k = j + 1; k <= l; ++k) g = g + a(k, j) * a(i, k);
            e(j) = g / h;
            f = f + e(j) * a(i, j);
          }

          // q = p - kappa u into e(1..l), then A := A - q u' - u q' on the lower triangle.
          const double kappa = f / (h + h);
          for (int j = 1; j <= l; ++j) {
            f = a(i, j);
            g = e(j) - kappa * f;
            e(j) = g;
            for (int k = 1; k <= j; ++k) a(j, k) = a(j, k) - f * e(k) - g * a(i, k);
          }
        }
      }
      d(i) = h;
    }
  }
  d(1) = 0.0;
  e(1) = 0.0;
  if (!accumulate) {
    for (int i = 1; i <= n; ++i) d(i) = a(i, i);
    return;
  }

  // Accumulate the reflections into Q, from the first row down; Q grows by one row and
  // column at each step. A row without a reflection (d(i) = 0) only adds its unit column.
  for (int i = 1; i <= n; ++i) {
    const int l = i - 1;
    if (d(i) != 0.0) {
      for (int j = 1; j <= l; ++j) {
        double g = 0.0;
        for (int k = 1; k <= l; ++k) g = g + a(i, k) * a(k, j);
        for (int k = 1; k <= l; ++k) a(k, j) = a(k, j) - g * a(k, i);
      }
    }
    d(i) = a(i, i);
    a(i, i) = 1.0;
    for (int j = 1; j <= l; ++j) {
      a(i, j) = 0.0;
      a(j, i) = 0.0;
    }
  }
}

}  // namespace

void tred2(double* a, const int& n, const int& ld, double* d, double* e) { tred2_run(a, n, ld, d, e, true); }

void tred2_values(double* a, const int& n, const int& ld, double* d, double* e) {
  tred2_run(a, n, ld, d, e, false);
}

// tqli: T = Z diag(d) Z' for the tridiagonal T of tred2, by QL sweeps with implicit
// shifts; every rotation is also applied to the columns of z.
//   d [in,out]  n values: the diagonal of T; on exit the eigenvalues, unsorted
//   e [in,out]  n values: e(i) = T(i, i - 1) as tred2 leaves them; destroyed
//   z [in,out]  n x n, leading dimension ld: Q from tred2 (or I for T itself);
//               on exit column k is the unit eigenvector of d(k)
// Stops the run when an eigenvalue needs more than tqli_max_sweeps sweeps. n < 2: returns
// at once. The sweeps are those of sweeps.inc, each rotation applied at once.
bool tqli_try(double* d, double* e, const int& n, const int& ld, double* z) {
  if (n < 2) return true;
  rotate_now rotations(z, n, ld);
  return ql_sweeps(d, e, n, rotations);
}

void tqli(double* d, double* e, const int& n, const int& ld, double* z) {
  if (!tqli_try(d, e, n, ld, z)) tqli_failed();
}

bool tqli_values_try(double* d, double* e, const int& n) {
  if (n < 2) return true;
  return ql_values(d, e, n);
}

}  // namespace plain

// Scalar steps, the same operations in every kernel set.
void tqli_values_two(double* d1, double* e1, double* d2, double* e2, const int& n, bool& ok1, bool& ok2) {
  ok1 = ok2 = true;
  if (n < 2) return;
  plain::ql_walk a(d1, e1, n), b(d2, e2, n);
  while (!a.done || !b.done) {
    if (!a.done) a.step();
    if (!b.done) b.step();
  }
  ok1 = !a.failed;
  ok2 = !b.failed;
}
