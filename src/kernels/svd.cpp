// Singular value decomposition by the Golub-Reinsch method: Householder reduction of
// A to upper bidiagonal form, accumulation of the right-hand transformations into V
// and of the left-hand ones into A (which becomes U), then implicit-shift QR sweeps of
// plane rotations on the bidiagonal form until every superdiagonal element is
// negligible. Every sum starts at 0 and runs over increasing index; every formula is
// evaluated left to right as written, so that the results are the same bits on every run.
#include "kernels/svd.h"

#include <cmath>

#include "kernels/run_control.h"
#include "kernels/matrix.h"

namespace {

// sgn(x, f): |x| with the sign of f; a zero f counts as non-negative.
double sgn(const double& x, const double& f) { return f >= 0.0 ? std::fabs(x) : -std::fabs(x); }

// Sweeps allowed on one singular value before the run pauses.
constexpr int max_sweeps = 30;

}  // namespace

// pythag: sqrt(a^2 + b^2), squaring only the ratio of the smaller magnitude to the
// larger, so that nothing overflows or underflows on the way.
double pythag(const double& a, const double& b) {
  const double alpha = std::fabs(a);
  const double beta = std::fabs(b);
  if (alpha > beta) {
    const double ratio = beta / alpha;
    return alpha * std::sqrt(1.0 + ratio * ratio);
  }
  if (beta == 0.0) return 0.0;
  // Equal magnitudes come here too.
  const double ratio = alpha / beta;
  return beta * std::sqrt(1.0 + ratio * ratio);
}

// svdcmp: A = U diag(w) V', for m >= n.
//   m, n [in]    rows and columns of A
//   a [in,out]   m x n, leading dimension ld; on exit U, with orthonormal columns
//   v [out]      n x n, leading dimension ld; column k is the right singular vector of w(k)
//   w [out]      n singular values, unsorted; each one that converged is >= 0
//   t [scratch]  n values: the superdiagonal of the bidiagonal form, t(i) coupling
//                w(i - 1) and w(i); t(1) is 0
//   ld [in]      leading dimension of a and v
// Pauses when a singular value has not converged after 30 sweeps; if the run goes
// on, that value is left as the last sweep made it (possibly negative).
namespace plain {

void svdcmp(const int& m, const int& n, double* a_, double* v_, double* w_, double* t_,
            const int& ld) {
  mat a{a_, ld}, v{v_, ld};
  vec w{w_}, t{t_};

  // Householder reduction to bidiagonal form. Column reflection i puts w(i) on the
  // diagonal, row reflection i puts the next superdiagonal element in sigma g, which
  // step i + 1 stores as t(i + 1). nu, the largest |w(i)| + |t(i)|, is the scale every
  // negligibility test compares with.
  double g = 0.0, sigma = 0.0, nu = 0.0;
  double s, f, h;
  int l = 1;
  for (int i = 1; i <= n; ++i) {
    l = i + 1;
    t(i) = sigma * g;
    g = 0.0;
    s = 0.0;
    sigma = 0.0;
    if (i <= m) {
      // Column reflection on a(i..m, i), scaled by sigma for safe squares.
      for (int k = i; k <= m; ++k) sigma = sigma + std::fabs(a(k, i));
      if (sigma != 0.0) {
        for (int k = i; k <= m; ++k) {
          a(k, i) = a(k, i) / sigma;
          s = s + a(k, i) * a(k, i);
        }
        f = a(i, i);
        // g takes the sign opposite to f, so that f - g does not cancel.
        g = -sgn(std::sqrt(s), f);
        h = f * g - s;
        a(i, i) = f - g;
        for (int j = l; j <= n; ++j) {
          s = 0.0;
          for (int k = i; k <= m; ++k) s = s + a(k, i) * a(k, j);
          f = s / h;
          for (int k = i; k <= m; ++k) a(k, j) = a(k, j) + f * a(k, i);
        }
        for (int k = i; k <= m; ++k) a(k, i) = sigma * a(k, i);
      }
    }
    w(i) = sigma * g;
    g = 0.0;
    s = 0.0;
    sigma = 0.0;
    if (i <= m && i != n) {
      // Row reflection on a(i, l..n); t(l..n) holds the reflection scaled by 1 / h
      // until t(l) is set at the next step.
      for (int k = l; k <= n; ++k) sigma = sigma + std::fabs(a(i, k));
      if (sigma != 0.0) {
        for (int k = l; k <= n; ++k) {
          a(i, k) = a(i, k) / sigma;
          s = s + a(i, k) * a(i, k);
        }
        f = a(i, l);
        g = -sgn(std::sqrt(s), f);
        h = f * g - s;
        a(i, l) = f - g;
        for (int k = l; k <= n; ++k) t(k) = a(i, k) / h;
        for (int j = l; j <= m; ++j) {
          s = 0.0;
          for (int k = l; k <= n; ++k) s = s + a(j, k) * a(i, k);
          for (int k = l; k <= n; ++k) a(j, k) = a(j, k) + s * t(k);
        }
        for (int k = l; k <= n; ++k) a(i, k) = sigma * a(i, k);
      }
    }
    // Only a larger value replaces nu: a value that is not a number never enters it.
    const double q = std::fabs(w(i)) + std::fabs(t(i));
    if (q > nu) nu = q;
  }

  // Accumulate the right-hand transformations into V, from the last row up. g and l
  // carry the superdiagonal element and the column of the step before.
  for (int i = n; i >= 1; --i) {
    if (i < n) {
      if (g != 0.0) {
        // Two divisions, in this order, to avoid a possible underflow of a(i, l) g.
        for (int j = l; j <= n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
        for (int j = l; j <= n; ++j) {
          s = 0.0;
          for (int k = l; k <= n; ++k) s = s + a(i, k) * v(k, j);
          for (int k = l; k <= n; ++k) v(k, j) = v(k, j) + s * v(k, i);
        }
      }
      for (int j = l; j <= n; ++j) {
        v(i, j) = 0.0;
        v(j, i) = 0.0;
      }
    }
    v(i, i) = 1.0;
    g = t(i);
    l = i;
  }

  // Accumulate the left-hand transformations into A, from the last column back.
  for (int i = (m < n ? m : n); i >= 1; --i) {
    l = i + 1;
    g = w(i);
    for (int j = l; j <= n; ++j) a(i, j) = 0.0;
    if (g != 0.0) {
      g = 1.0 / g;
      for (int j = l; j <= n; ++j) {
        s = 0.0;
        for (int k = l; k <= m; ++k) s = s + a(k, i) * a(k, j);
        f = (s / a(i, i)) * g;
        for (int k = i; k <= m; ++k) a(k, j) = a(k, j) + f * a(k, i);
      }
      for (int j = i; j <= m; ++j) a(j, i) = a(j, i) * g;
    } else {
      // A zero singular value: column i of U starts as the unit vector.
      for (int j = i; j <= m; ++j) a(j, i) = 0.0;
    }
    a(i, i) = a(i, i) + 1.0;
  }

  // Diagonalise the bidiagonal form, the last singular value first. A quantity q is
  // negligible when |q| + nu == nu in double precision.
  for (int k = n; k >= 1; --k) {
    for (int sweep = 1; sweep <= max_sweeps; ++sweep) {
      // Split search: find l such that t(l) is negligible (the block l..k is then
      // unreduced), or w(l - 1) is, in which case t(l) is first cancelled. t(1) = 0
      // ends the walk at l = 1 at the latest, so w(0) is never read.
      bool cancel = false;
      for (l = k; l >= 1; --l) {
        if (std::fabs(t(l)) + nu == nu) break;
        if (std::fabs(w(l - 1)) + nu == nu) {
          cancel = true;
          break;
        }
      }

      if (cancel) {
        // w(l - 1) is negligible: rotate t(l) away into row l - 1, step by step,
        // applying each rotation to columns l - 1 and i of U.
        double c = 0.0;
        s = 1.0;
        for (int i = l; i <= k; ++i) {
          f = s * t(i);
          t(i) = c * t(i);
          if (std::fabs(f) + nu == nu) break;
          g = w(i);
          h = pythag(f, g);
          w(i) = h;
          h = 1.0 / h;
          c = g * h;
          s = -f * h;
          for (int r = 1; r <= m; ++r) {
            const double y = a(r, l - 1);
            const double z = a(r, i);
            a(r, l - 1) = y * c + z * s;
            a(r, i) = -y * s + z * c;
          }
        }
      }

      // Convergence test: w(k) has converged when the block is w(k) alone; it is made
      // non-negative by negating column k of V.
      double z = w(k);
      if (l == k) {
        if (z < 0.0) {
          w(k) = -z;
          for (int j = 1; j <= n; ++j) v(j, k) = -v(j, k);
        }
        break;
      }

      // After this last sweep the routine goes on to the next k with w(k) as the sweep
      // leaves it, unless the run is ended at the pause.
      if (sweep == max_sweeps) pause_run("No convergence in svdcmp");

      // Shift from the trailing 2 x 2 block.
      double x = w(l);
      double y = w(k - 1);
      g = t(k - 1);
      h = t(k);
      f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = pythag(f, 1.0);
      f = ((x - z) * (x + z) + h * (y / (f + sgn(g, f)) - h)) / x;

      // QR sweep over l..k: each step j rotates columns j and i = j + 1, first of V
      // (from the right), then of U (from the left), chasing the bulge down.
      double c = 1.0;
      s = 1.0;
      for (int j = l; j <= k - 1; ++j) {
        const int i = j + 1;
        g = t(i);
        y = w(i);
        h = s * g;
        g = c * g;
        z = pythag(f, h);
        t(j) = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = -x * s + g * c;
        h = y * s;
        y = y * c;
        for (int r = 1; r <= n; ++r) {
          const double p = v(r, j);
          const double q = v(r, i);
          v(r, j) = p * c + q * s;
          v(r, i) = -p * s + q * c;
        }
        z = pythag(f, h);
        w(j) = z;
        // A zero z keeps the previous rotation. Here c and s multiply by the
        // reciprocal of z, where the first rotation of the step divides by z.
        if (z != 0.0) {
          c = f * (1.0 / z);
          s = h * (1.0 / z);
        }
        f = c * g + s * y;
        x = -s * g + c * y;
        for (int r = 1; r <= m; ++r) {
          const double p = a(r, j);
          const double q = a(r, i);
          a(r, j) = p * c + q * s;
          a(r, i) = -p * s + q * c;
        }
      }
      t(l) = 0.0;
      t(k) = f;
      w(k) = x;
    }
  }
}

}  // namespace plain
