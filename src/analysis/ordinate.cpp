// The steps of a whole analysis in a workspace, the observer told of each, the results
// copied out of the workspace after each analysis (the next one reuses its arrays);
// ordinate() runs them in a workspace shaped to the data (each matrix as large as what it
// holds, with its rows as leading dimension).
#include "analysis/ordinate.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "analysis/partial.h"
#include "analysis/regression.h"
#include "analysis/steps.h"
#include "analysis/workspace.h"

namespace {

// The workspace of one call, given back on every way out; `had` is false when the
// memory could not be had.
struct owned_workspace {
  workspace w;
  bool had;
  owned_workspace(int n, int p, int m, eigen_route route, double* qbar)
      : had(workspace_allocate_shaped(w, n, p, m, route, qbar)) {}
  ~owned_workspace() {
    if (had) workspace_free(w);
  }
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

// One analysis of a (yhat or yres): eigenanalysis and scaling, its results copied out.
fault analyse_into(const ordination_input& in, axis_kind kind, int maxaxes, const double* a,
                   kernel_failures how, workspace& w, axis_set& out) {
  const int n = in.n, p = in.p, ldn = w.lead(n), ldp = w.lead(p);
  int naxes = maxaxes, positive = 0;
  const fault f =
      analyse(in.method, in.eigmethod, in.scaling, kind, n, p, a, naxes, positive, w, how);
  if (f) return f;
  if (naxes < 0) naxes = 0;
  out.kind = kind;
  out.naxes = naxes;
  out.positive = positive;
  out.eigval = first(w.eigval, naxes);
  out.cumulative = first(w.work, naxes);
  out.eigsum = w.eigsum;
  const bool canonical = kind == axis_kind::canonical;
  if (in.method == ordination_method::rda) {
    out.species = block(w.u, p, naxes, eigenvector_lead(w, in.eigmethod, n, p));
    out.sums_of_squares = first(w.sumsq, naxes);
    out.lengths = first(w.lengths, naxes);
    if (canonical) {
      out.sites = block(w.f, n, naxes, ldn);
      out.site_variances = first(w.fvariances, naxes);
      out.sites_lc = block(w.z, n, naxes, ldn);
      out.lc_variances = first(w.zvariances, naxes);
    } else {
      out.sites = block(w.z, n, naxes, ldn);
      out.site_variances = first(w.zvariances, naxes);
    }
  } else {
    out.species = block(w.f, p, naxes, ldp);
    if (canonical) {
      out.sites = block(w.inverse, n, naxes, ldn);
      out.sites_lc = block(w.z, n, naxes, ldn);
    } else {
      out.sites = block(w.z, n, naxes, ldn);
    }
  }
  return {};
}

// The steps, up to the end or the first fault (returned).
fault steps(workspace& w, const ordination_input& in, ordination_observer& observer,
            ordination_result& r) {
  const int n = in.n, p = in.p, m = in.m;
  const int ld = w.lead(n);
  const kernel_failures how = observer.failures();
  const bool rda = in.method == ordination_method::rda;

  if (const fault f = prepare(in.method, n, p, m, w)) {
    r.qbar = {};
    return f;
  }
  if (rda)
    r.total_ss = w.total_ss;
  else
    r.colweight = first(w.colweight, p);
  r.total = w.total;
  r.rowweight = first(w.rowweight, n);
  if (in.c > 0) {
    double ss = 0;
    if (const fault f =
            partial_out(n, p, m, in.c, in.z, in.ldz, w.rowweight, w.qbar, ld, w.x, ld, ss))
      return f;
    r.conditional = rda ? ss / (n - 1.0) : ss;
  }
  // The analysed matrix, unless it was computed where the result keeps it.
  if (r.qbar.data() != w.qbar) r.qbar = block(w.qbar, n, p, ld);
  r.xstd = block(w.x, n, m, ld);
  observer.prepared(w, r);

  // Collinear explanatory variables are left out, as peers do, and named in the result.
  int kept = 0;
  if (const fault f = regression_leaving_out(
          n, p, m, w, r.left_out, kept,
          [&](const std::vector<int>& found) { return observer.collinear(found); }, how))
    return f;
  observer.regressed(w, r, kept);

  int maxcanon = 0, maxnoncanon = 0;
  axis_counts(in.method, n, p, m, maxcanon, maxnoncanon);
  if (in.maxcanon >= 0) maxcanon = in.maxcanon;
  if (in.maxnoncanon >= 0) maxnoncanon = in.maxnoncanon;
  maxcanon = std::min(maxcanon, kept);  // as many canonical axes as variables kept, at most
  if (kept > 0 && wants_canonical(in.compute)) {
    observer.analysis_starting(axis_kind::canonical, kept);
    if (const fault f =
            analyse_into(in, axis_kind::canonical, maxcanon, w.yhat, how, w, r.canonical))
      return f;
    r.has_canonical = true;
    observer.analysis_done(w, r.canonical);
  }
  if (kept == 0 || wants_residuals(in.compute)) {
    observer.analysis_starting(axis_kind::residual, kept);
    if (const fault f =
            analyse_into(in, axis_kind::residual, maxnoncanon, w.yres, how, w, r.residual))
      return f;
    r.has_residual = true;
    observer.analysis_done(w, r.residual);
  }
  return {};
}

}  // namespace

void ordinate_steps(workspace& w, const ordination_input& in, ordination_observer& observer,
                    ordination_result& r) {
  r.refused = steps(w, in, observer, r);
}

ordination_result ordinate(const ordination_input& in) {
  ordination_result r;
  if (in.n < 2 || in.p < 1 || in.m < 0 || in.m > in.n) {
    r.refused.kind = fault_kind::bad_counts;
    return r;
  }
  // Memory that cannot be had, for the workspace or for the copies of the results (or a
  // kernel's scratch), ends the analysis with a fault and no partial result.
  try {
    const int n = in.n, p = in.p, m = in.m;
    // The analysed matrix is computed where the result keeps it.
    r.qbar.assign(static_cast<std::size_t>(n) * p, 0.0);
    owned_workspace own(n, p, m, in.eigmethod, r.qbar.data());
    if (!own.had) {
      r = ordination_result{};
      r.refused.kind = fault_kind::out_of_memory;
      return r;
    }
    workspace& w = own.w;
    const int ld = w.lead(n);
    for (int j = 0; j < p; ++j)
      std::copy_n(in.y + static_cast<std::size_t>(j) * in.ldy, n,
                  w.y + static_cast<std::size_t>(j) * ld);
    for (int k = 0; k < m; ++k)
      std::copy_n(in.x + static_cast<std::size_t>(k) * in.ldx, n,
                  w.x + static_cast<std::size_t>(k) * ld);
    ordination_observer quiet;
    ordinate_steps(w, in, quiet, r);
  } catch (const std::bad_alloc&) {
    r = ordination_result{};
    r.refused.kind = fault_kind::out_of_memory;
  }
  return r;
}
