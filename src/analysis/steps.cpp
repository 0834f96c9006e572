/*
 * Prepares the tables of a run and carries out its analyses, each step passing its results on in
 * the shared workspace w. prepare must come first, since it fills qbar, the weights and the
 * standardised x. analyse then extracts eigenvectors from the matrix it is given and scales them
 * into scores, and a fault ends either step at once.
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

// Only the low end is clamped: in axis_counts the minimum cannot exceed n - 1, which fits an int.
int smallest(long long a, long long b) {
  return static_cast<int>(std::max<long long>(std::min(a, b), INT_MIN));
}
int smallest(long long a, long long b, long long c) { return smallest(a, std::min(b, c)); }

}  // namespace

fault prepare(ordination_method method, int n, int p, int m, workspace& w) {
  const int ld = w.lead(n);  // y, qbar and x: n rows
  if (method == ordination_method::rda) {
    const fault f = transrda(n, p, m, w.y, ld, w.x, ld, w.total, w.colsum, w.colsumsq,
                             w.colmean, w.colsd);
    if (f) return f;
    // Divides the sum of squares left in total by n - 1, so it must run just once per transrda.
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

int eigenvector_lead(const workspace& w, eigen_route route, int n, int p) {
  // With n = 30 and p = 8 this is lead(8) for householder_ql but lead(30) for svd.
  return w.lead(route == eigen_route::householder_ql ? p : std::max(n, p));
}

fault analyse(ordination_method method, eigen_route route, eigen_threshold threshold, scaling_type scaling, axis_kind kind,
              int n, int p, const double* a, int& naxes, int& positive, workspace& w, kernel_failures how) {
  // z holds D' (p x n) or, on the decomposition route of a tall table, D; u shares its
  // leading dimension there.
  const int ldn = w.lead(n), ldp = w.lead(p), ldu = eigenvector_lead(w, route, n, p);
  // Overwrites z, so the coefficients B that regression leaves there must be read before this
  // call.
  const fault f = eigen(n, p, route, method, threshold, w.order, naxes, positive, a, ldn, w.eigval,
                        w.sqrtval, w.u, ldu, w.ul, ldn, w.offdiag, w.z, ldu, w.work, w.eigsum,
                        how);
  if (f) return f;
  // The scaling uses naxes as eigen lowered it. The canonical kind also overwrites regression's f
  // and, in CCA, its inverse.
  if (method == ordination_method::rda)
    scalerda(n, p, scaling, kind, naxes, w.qbar, ldn, a, ldn, w.sqrtval, w.u, ldu, w.f, ldn, w.z,
             ldn, w.sumsq, w.lengths, w.fvariances, w.zvariances);
  else
    scalecca(n, p, scaling, kind, naxes, w.qbar, ldn, a, ldn, w.invsqrtrowweight,
             w.invsqrtcolweight, w.sqrtval, w.u, ldu, w.uhat, ldn, w.ul, ldp, w.f, ldp,
             w.inverse, ldn, w.z, ldn);
  return {};
}

void axis_counts(ordination_method method, int n, int p, int m, int& maxcanon, int& maxnoncanon) {
  // CCA with n = 10, p = 6, m = 3 has lp = 5, giving 3 canonical and 5 noncanonical axes at most.
  const long long ln = n, lp = method == ordination_method::rda ? p : p - 1LL, lm = m;
  maxcanon = smallest(lp, lm, ln - 1);
  maxnoncanon = smallest(lp, ln - 1);
}
