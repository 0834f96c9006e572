// Singular value decomposition by the Golub-Reinsch method: Householder reduction of
// A to upper bidiagonal form, accumulation of the right-hand transformations into V
// and of the left-hand ones into A (which becomes U), then implicit-shift QR sweeps of
// plane rotations on the bidiagonal form until every superdiagonal element is
// negligible. Every sum starts at 0 and runs over increasing index; every formula is
// evaluated left to right as written, so that the results are the same bits on every run.
#include "kernels/svd.h"

#include <cmath>

#include "kernels/limits.h"
#include "kernels/matrix.h"
#include "kernels/run_control.h"

namespace {

// sgn(x, f): |x| with the sign of f; a zero f counts as non-negative.
double sgn(const double& x, const double& f) { return f >= 0.0 ? std::fabs(x) : -std::fabs(x); }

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
// Pauses when a singular value has not converged after svdcmp_max_sweeps sweeps; if the
// run goes on, that value is left as the last sweep made it (possibly negative). Four
// phases: the bidiagonalisation, the two accumulations, and the sweeps of sweeps.inc,
// each rotation applied at once.
namespace plain {
#include "kernels/sweeps.inc"
#include "kernels/plain_rotations.inc"

namespace {

// Householder reduction of A (m x n) to upper bidiagonal form: the diagonal in w, the
// superdiagonal in t, the reflections left in A. Returns nu.
double bidiagonalise(int m, int n, double* a_, double* w_, double* t_, int ld) {
  // Column reflection i puts w(i) on the
  // diagonal, row reflection i puts the next superdiagonal element in sigma g, which
  // step i + 1 stores as t(i + 1). nu, the largest |w(i)| + |t(i)|, is the scale every
  // negligibility test compares with.
  mat a{a_, ld};
  vec w{w_}, t{t_};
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
  return nu;
}

// Accumulate the right-hand transformations, from the reflections in the rows of A, into V.
void accumulate_right(int n, double* a_, double* v_, const double* t_, int ld) {
  cmat a{a_, ld};
  mat v{v_, ld};
  const double* t = t_;
  double g = 0.0, s;
  int l = n + 1;
  // From the last row up. g and l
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
    g = t[i - 1];
    l = i;
  }
}

// Accumulate the left-hand transformations, from the reflections in the columns of A, into
// A itself, which becomes U.
void accumulate_left(int m, int n, double* a_, const double* w_, int ld) {
  mat a{a_, ld};
  const double* w = w_;
  double g, s, f;
  int l;
  // From the last column back.
  for (int i = (m < n ? m : n); i >= 1; --i) {
    l = i + 1;
    g = w[i - 1];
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
}

}  // namespace

namespace {

bool decompose(int m, int n, double* a, double* v, double* w, double* t, int ld, bool give_up) {
  const double nu = bidiagonalise(m, n, a, w, t, ld);
  accumulate_right(n, a, v, t, ld);
  accumulate_left(m, n, a, w, ld);
  rotate_now u_rotations(a, m, ld), v_rotations(v, n, ld);
  return svd_sweeps(n, w, t, nu, u_rotations, v_rotations, give_up);
}

}  // namespace

void svdcmp(const int& m, const int& n, double* a, double* v, double* w, double* t,
            const int& ld) {
  decompose(m, n, a, v, w, t, ld, false);
}

bool svdcmp_try(const int& m, const int& n, double* a, double* v, double* w, double* t,
                const int& ld) {
  return decompose(m, n, a, v, w, t, ld, true);
}

}  // namespace plain
