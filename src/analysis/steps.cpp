#include "analysis/steps.h"

#include <algorithm>
#include <climits>

#include "analysis/eigen.h"
#include "analysis/scalecca.h"
#include "analysis/scalerda.h"
#include "analysis/transcca.h"
#include "analysis/transrda.h"

namespace {

int smallest(long long a, long long b) {
  return static_cast<int>(std::max<long long>(std::min(a, b), INT_MIN));
}
int smallest(long long a, long long b, long long c) { return smallest(a, std::min(b, c)); }

}  // namespace

fault prepare(int method, int n, int p, int m, workspace& w) {
  const int ld = w.ld;
  if (method == 1) {
    const fault f = transrda(n, p, m, ld, w.y, w.x, w.total, w.colsum, w.colsumsq, w.colmean,
                             w.colsd);
    if (f) return f;
    complete_rda(n, p, ld, w.y, w.qbar, w.total, w.total_ss, w.rowweight, w.sqrtrowweight);
  } else {
    const fault f = transcca(n, p, m, ld, w.y, w.qbar, w.x, w.rowsum, w.rowweight, w.colweight,
                             w.grandtotal, w.total, w.colsum, w.colsumsq, w.colmean, w.colsd);
    if (f) return f;
    complete_cca(n, p, w.rowweight, w.sqrtrowweight, w.invsqrtrowweight, w.colweight,
                 w.sqrtcolweight, w.invsqrtcolweight);
  }
  return {};
}

fault analyse(int method, int eigmethod, int scaling, int kind, int n, int p, const double* a,
              int& naxes, int& positive, workspace& w) {
  w.kind = kind;
  const fault f = eigen(n, p, w.ld, eigmethod, method, w.order, naxes, positive, a, w.eigval,
                        w.sqrtval, w.u, w.ul, w.offdiag, w.z, w.work, w.eigsum);
  if (f) return f;
  if (method == 1)
    scalerda(n, p, w.ld, scaling, kind, naxes, w.qbar, a, w.sqrtval, w.u, w.f, w.z, w.sumsq,
             w.lengths, w.fvariances, w.zvariances);
  else
    scalecca(n, p, w.ld, scaling, kind, naxes, w.qbar, a, w.invsqrtrowweight,
             w.invsqrtcolweight, w.sqrtval, w.u, w.uhat, w.ul, w.f, w.inverse, w.z);
  return {};
}

void axis_counts(int method, int n, int p, int m, int& maxcanon, int& maxnoncanon) {
  const long long ln = n, lp = method == 1 ? p : p - 1LL, lm = m;
  maxcanon = smallest(lp, lm, ln - 1);
  maxnoncanon = smallest(lp, ln - 1);
}
