// Eigenvalues and eigenvectors of a real symmetric matrix: Householder reduction to
// tridiagonal form (tred2), then QL iterations with implicit shifts (tqli).
// tred2 keeps each Householder vector in the lower triangle and its scaled copy in
// the upper triangle, then accumulates the reflections into Q in place; tqli applies
// each plane rotation of its sweeps to Q, whose columns end as the eigenvectors.
// Every sum starts at 0 and runs over increasing k; every formula is evaluated left
// to right as written, so that the results are the same bits on every run.
#include "kernels/tridiag.h"

#include <cmath>

#include "kernels/run_control.h"
#include "kernels/matrix.h"

// tred2: Q' A Q = T, T symmetric tridiagonal, by Householder reflections.
//   a [in,out]  n x n, leading dimension ld; the diagonal and lower triangle are read,
//               the upper triangle is scratch; on exit holds the orthogonal Q
//   d [out]     d(i) = T(i, i)
//   e [out]     e(1) = 0, e(i) = T(i, i - 1) for i = 2..n
namespace plain {

void tred2(double* a_, const int& n, const int& ld, double* d_, double* e_) {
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

namespace {

// Sweeps allowed on one eigenvalue before the run is stopped.
constexpr int max_sweeps = 50;

}  // namespace

// tqli: T = Z diag(d) Z' for the tridiagonal T of tred2, by QL sweeps with implicit
// shifts; every rotation is also applied to the columns of z.
//   d [in,out]  n values: the diagonal of T; on exit the eigenvalues, unsorted
//   e [in,out]  n values: e(i) = T(i, i - 1) as tred2 leaves them; destroyed
//   z [in,out]  n x n, leading dimension ld: Q from tred2 (or I for T itself);
//               on exit column k is the unit eigenvector of d(k)
// Stops the run when an eigenvalue needs more than 50 sweeps. n < 2: returns at once.
void tqli(double* d_, double* e_, const int& n, const int& ld, double* z_) {
  vec d{d_}, e{e_};
  mat z{z_, ld};
  if (n < 2) return;

  // Renumber the off-diagonal so that e(i) couples d(i) and d(i + 1).
  for (int i = 2; i <= n; ++i) e(i - 1) = e(i);
  e(n) = 0.0;

  for (int l = 1; l <= n; ++l) {
    int iter = 0;
    for (;;) {
      // Look for a negligible off-diagonal element from l on: one that does not
      // change the sum of its two neighbours' magnitudes in double precision.
      int m;
      for (m = l; m <= n - 1; ++m) {
        const double dd = std::fabs(d(m)) + std::fabs(d(m + 1));
        if (std::fabs(e(m)) + dd == dd) break;
      }
      if (m == l) break;  // d(l) is final
      if (iter == max_sweeps) stop_run("Too many iterations in TQLI", status_stopped);
      ++iter;

      // Shift from the leading 2 x 2 block of the unreduced part; g + r or g - r,
      // whichever adds magnitudes, so that the denominator does not cancel.
      double g = (d(l + 1) - d(l)) / (2.0 * e(l));
      double r = std::sqrt(g * g + 1.0);
      if (g >= 0.0)
        g = d(m) - d(l) + e(l) / (g + r);
      else
        g = d(m) - d(l) + e(l) / (g - r);

      // One QL sweep from m - 1 up to l, a plane rotation at each step, chasing the
      // bulge; the plain square root of (x^2 + 1) is used, on the ratio of the
      // smaller to the larger of f and g.
      double s = 1.0, c = 1.0, p = 0.0;
      for (int i = m - 1; i >= l; --i) {
        const double f = s * e(i);
        const double b = c * e(i);
        if (std::fabs(f) >= std::fabs(g)) {
          c = g / f;
          r = std::sqrt(c * c + 1.0);
          e(i + 1) = f * r;
          s = 1.0 / r;
          c = c * s;
        } else {
          s = f / g;
          r = std::sqrt(s * s + 1.0);
          e(i + 1) = g * r;
          c = 1.0 / r;
          s = s * c;
        }
        g = d(i + 1) - p;
        r = (d(i) - g) * s + 2.0 * c * b;
        p = s * r;
        d(i + 1) = g + p;
        g = c * r - b;

        // Z := Z G on columns i and i + 1.
        for (int k = 1; k <= n; ++k) {
          const double t = z(k, i + 1);
          z(k, i + 1) = s * z(k, i) + c * t;
          z(k, i) = c * z(k, i) - s * t;
        }
      }
      d(l) = d(l) - p;
      e(l) = g;
      e(m) = 0.0;
    }
  }
}

}  // namespace plain
