/*
 * Picks the RDA or CCA routines by method (1 is RDA, any other value CCA) and passes data between
 * them through the workspace. prepare must succeed before analyse, which reads the qbar it leaves
 * there and, for CCA, the reciprocal weight roots. Within analyse, eigen supplies the axes and may
 * lower naxes, and the scaling routines then work on that count.
 */
#include "analysis/steps.h"

#include <algorithm>
#include <climits>

#include "analysis/eigen.h"
#include "analysis/scalecca.h"
#include "analysis/scalerda.h"
#include "analysis/transcca.h"
#include "analysis/transrda.h"

namespace {

// Only the low end needs clamping, as the callers pass at least one value within int range: n =
// -2147483648 gives n - 1 = -2147483649, returned as -2147483648.
int smallest(long long a, long long b) {
  return static_cast<int>(std::max<long long>(std::min(a, b), INT_MIN));
}
int smallest(long long a, long long b, long long c) { return smallest(a, std::min(b, c)); }

}  // namespace

fault prepare(int method, int n, int p, int m, workspace& w) {
  const int ld = w.lead(n);  // y, qbar and x: n rows
  if (method == 1) {
    const fault f = transrda(n, p, m, w.y, ld, w.x, ld, w.total, w.colsum, w.colsumsq,
                             w.colmean, w.colsd);
    if (f) return f;
    complete_rda(n, p, w.y, ld, w.qbar, ld, w.total, w.total_ss, w.rowweight, w.sqrtrowweight);
  } else {
    const fault f = transcca(n, p, m, w.y, ld, w.qbar, ld, w.x, ld, w.rowsum, w.rowweight,
                             w.colweight, w.grandtotal, w.total, w.colsum, w.colsumsq, w.colmean,
                             w.colsd);
    if (f) return f;
    complete_cca(n, p, w.rowweight, w.sqrtrowweight, w.invsqrtrowweight, w.colweight,
                 w.sqrtcolweight, w.invsqrtcolweight);
  }
  return {};
}

int eigenvector_lead(const workspace& w, int eigmethod, int n, int p) {
  return w.lead(eigmethod == 1 ? p : std::max(n, p));
}

fault analyse(int method, int eigmethod, int scaling, int kind, int n, int p, const double* a,
              int& naxes, int& positive, workspace& w, kernel_failures how) {
  w.kind = kind;
  // z holds D' (p x n) or, on the decomposition route of a tall table, D; u shares its
  // leading dimension there.
  const int ldn = w.lead(n), ldp = w.lead(p), ldu = eigenvector_lead(w, eigmethod, n, p);
  const fault f = eigen(n, p, eigmethod, method, w.order, naxes, positive, a, ldn, w.eigval,
                        w.sqrtval, w.u, ldu, w.ul, ldn, w.offdiag, w.z, ldu, w.work, w.eigsum,
                        how);
  if (f) return f;
  // Both scalings refill z, and scalecca also ul, in new shapes, so a caller that wants the B of a
  // regression must take it from z before analyse runs.
  if (method == 1)
    scalerda(n, p, scaling, kind, naxes, w.qbar, ldn, a, ldn, w.sqrtval, w.u, ldu, w.f, ldn, w.z,
             ldn, w.sumsq, w.lengths, w.fvariances, w.zvariances);
  else
    scalecca(n, p, scaling, kind, naxes, w.qbar, ldn, a, ldn, w.invsqrtrowweight,
             w.invsqrtcolweight, w.sqrtval, w.u, ldu, w.uhat, ldn, w.ul, ldp, w.f, ldp,
             w.inverse, ldn, w.z, ldn);
  return {};
}

void axis_counts(int method, int n, int p, int m, int& maxcanon, int& maxnoncanon) {
  const long long ln = n, lp = method == 1 ? p : p - 1LL, lm = m;
  // CCA with n = 10, p = 5, m = 3 has lp = 4, giving min(4, 3, 9) = 3 and min(4, 9) = 4.
  maxcanon = smallest(lp, lm, ln - 1);
  maxnoncanon = smallest(lp, ln - 1);
}
