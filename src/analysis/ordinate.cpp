// A whole analysis in a workspace sized to the data: the steps of the console
// program's run, in its order, with the results copied out of the workspace after
// each analysis (the next one reuses its arrays).
#include "analysis/ordinate.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "analysis/eigen.h"
#include "analysis/regression.h"
#include "analysis/scalecca.h"
#include "analysis/scalerda.h"
#include "analysis/transcca.h"
#include "analysis/transrda.h"
#include "analysis/workspace.h"

namespace {

// The workspace of one call, given back on every way out.
struct owned_workspace {
  workspace w;
  explicit owned_workspace(int ld) {
    if (!workspace_allocate(w, ld)) throw std::bad_alloc();
  }
  ~owned_workspace() { workspace_free(w); }
  owned_workspace(const owned_workspace&) = delete;
  owned_workspace& operator=(const owned_workspace&) = delete;
};

// The rows x cols block of a (leading dimension ld), with leading dimension rows.
std::vector<double> block(const double* a, int rows, int cols, int ld) {
  std::vector<double> out(static_cast<std::size_t>(rows) * (cols > 0 ? cols : 0));
  for (int j = 0; j < cols; ++j)
    std::copy_n(a + static_cast<std::size_t>(j) * ld, rows,
                out.begin() + static_cast<std::ptrdiff_t>(j) * rows);
  return out;
}

std::vector<double> first(const double* v, int count) {
  return std::vector<double>(v, v + (count > 0 ? count : 0));
}

// The default axis counts of the console program: every axis the ranks allow.
int default_maxcanon(const ordination_input& in) {
  const int p = in.method == 1 ? in.p : in.p - 1;
  return std::min({p, in.m, in.n - 1});
}
int default_maxnoncanon(const ordination_input& in) {
  const int p = in.method == 1 ? in.p : in.p - 1;
  return std::min(p, in.n - 1);
}

// One analysis of a (yhat or yres): eigenanalysis and scaling, its results copied out.
fault analyse(const ordination_input& in, int kind, int maxaxes, const double* a, workspace& w,
              axis_set& out) {
  const int n = in.n, p = in.p, ld = w.ld;
  int naxes = maxaxes, positive = 0;
  const fault f = eigen(n, p, ld, in.eigmethod, in.method, w.order, naxes, positive, a,
                        w.eigval, w.sqrtval, w.u, w.ul, w.offdiag, w.z, w.work, w.eigsum);
  if (f) return f;
  if (naxes < 0) naxes = 0;
  out.kind = kind;
  out.naxes = naxes;
  out.eigval = first(w.eigval, naxes);
  out.cumulative = first(w.work, naxes);
  out.eigsum = w.eigsum;
  if (in.method == 1) {
    scalerda(n, p, ld, in.scaling, kind, naxes, w.qbar, a, w.sqrtval, w.u, w.f, w.z, w.sumsq,
             w.lengths, w.fvariances, w.zvariances);
    out.species = block(w.u, p, naxes, ld);
    out.sums_of_squares = first(w.sumsq, naxes);
    out.lengths = first(w.lengths, naxes);
    if (kind == 1) {
      out.sites = block(w.f, n, naxes, ld);
      out.site_variances = first(w.fvariances, naxes);
      out.sites_lc = block(w.z, n, naxes, ld);
      out.lc_variances = first(w.zvariances, naxes);
    } else {
      out.sites = block(w.z, n, naxes, ld);
      out.site_variances = first(w.zvariances, naxes);
    }
  } else {
    scalecca(n, p, ld, in.scaling, kind, naxes, w.qbar, a, w.invsqrtrowweight,
             w.invsqrtcolweight, w.sqrtval, w.u, w.uhat, w.ul, w.f, w.inverse, w.z);
    out.species = block(w.f, p, naxes, ld);
    if (kind == 1) {
      out.sites = block(w.inverse, n, naxes, ld);
      out.sites_lc = block(w.z, n, naxes, ld);
    } else {
      out.sites = block(w.z, n, naxes, ld);
    }
  }
  return {};
}

}  // namespace

ordination_result ordinate(const ordination_input& in) {
  ordination_result r;
  const int n = in.n, p = in.p, m = in.m;
  if (n < 2 || p < 1 || m < 0 || m > n) {
    r.refused.kind = fault_kind::bad_counts;
    return r;
  }
  owned_workspace own(std::max(n, p));
  workspace& w = own.w;
  const int ld = w.ld;
  for (int j = 0; j < p; ++j)
    std::copy_n(in.y + static_cast<std::size_t>(j) * in.ldy, n, w.y + static_cast<std::size_t>(j) * ld);
  for (int k = 0; k < m; ++k)
    std::copy_n(in.x + static_cast<std::size_t>(k) * in.ldx, n, w.x + static_cast<std::size_t>(k) * ld);

  if (in.method == 1) {
    r.refused = transrda(n, p, m, ld, w.y, w.x, w.total, w.colsum, w.colsumsq, w.colmean,
                         w.colsd);
    if (r.refused) return r;
    complete_rda(n, p, ld, w.y, w.qbar, w.total, w.total_ss, w.rowweight, w.sqrtrowweight);
    r.total_ss = w.total_ss;
  } else {
    r.refused = transcca(n, p, m, ld, w.y, w.qbar, w.x, w.rowsum, w.rowweight, w.colweight,
                         w.grandtotal, w.total, w.colsum, w.colsumsq, w.colmean, w.colsd);
    if (r.refused) return r;
    complete_cca(n, p, w.rowweight, w.sqrtrowweight, w.invsqrtrowweight, w.colweight,
                 w.sqrtcolweight, w.invsqrtcolweight);
    r.colweight = first(w.colweight, p);
  }
  r.total = w.total;
  r.rowweight = first(w.rowweight, n);
  r.qbar = block(w.qbar, n, p, ld);
  r.xstd = block(w.x, n, m, ld);

  // Collinear explanatory variables are left out, as peers do, and named in the result.
  const int kept = regression_leaving_out(n, p, m, w, r.left_out, [](const std::vector<int>&) {});

  const int maxcanon = in.maxcanon >= 0 ? in.maxcanon : default_maxcanon(in);
  const int maxnoncanon = in.maxnoncanon >= 0 ? in.maxnoncanon : default_maxnoncanon(in);
  if (kept > 0 && (in.compute == 1 || in.compute == 3)) {
    r.refused = analyse(in, 1, maxcanon, w.yhat, w, r.canonical);
    if (r.refused) return r;
    r.has_canonical = true;
  }
  if (kept == 0 || in.compute == 2 || in.compute == 3) {
    r.refused = analyse(in, 2, maxnoncanon, w.yres, w, r.residual);
    if (r.refused) return r;
    r.has_residual = true;
  }
  return r;
}
