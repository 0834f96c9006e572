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

std::vector<double> column_block(const double* a, int rows, int cols, int ld) {
  std::vector<double> out(static_cast<std::size_t>(rows) * (cols > 0 ? cols : 0));
  for (int j = 0; j < cols; ++j)
    std::copy_n(a + static_cast<std::size_t>(j) * ld, rows,
                out.begin() + static_cast<std::ptrdiff_t>(j) * rows);
  return out;
}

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

std::vector<double> first(const double* v, int count) {
  return std::vector<double>(v, v + (count > 0 ? count : 0));
}

const double* data_or_null(const std::vector<double>& v) { return v.empty() ? nullptr : v.data(); }

// Where the workspace holds the results of the analysis of a kind just computed.
axis_view view_of_workspace(const workspace& w, const ordination_input& in, axis_kind kind,
                            int naxes, int positive) {
  const int n = in.n, p = in.p;
  const bool canonical = kind == axis_kind::canonical;
  axis_view v;
  v.kind = kind;
  v.naxes = naxes;
  v.positive = positive;
  v.eigsum = w.eigsum;
  v.eigval = w.eigval;
  v.cumulative = w.work;
  v.ldsites = w.lead(n);
  if (in.method == ordination_method::rda) {
    v.species = w.u;
    v.ldspecies = eigenvector_lead(w, in.eigmethod, n, p);
    v.sums_of_squares = w.sumsq;
    v.lengths = w.lengths;
    v.sites = canonical ? w.f : w.z;
    v.site_variances = canonical ? w.fvariances : w.zvariances;
    if (canonical) {
      v.sites_lc = w.z;
      v.lc_variances = w.zvariances;
    }
  } else {
    v.species = w.f;
    v.ldspecies = w.lead(p);
    v.sites = canonical ? w.inverse : w.z;
    if (canonical) v.sites_lc = w.z;
  }
  return v;
}

std::vector<double> copy(const double* v, int count) { return v ? first(v, count) : std::vector<double>{}; }

// The arrays of a view copied into an axis set of n x p data.
void copy_out(const axis_view& v, int n, int p, axis_set& out) {
  const int k = v.naxes;
  out.eigval = copy(v.eigval, k);
  out.cumulative = copy(v.cumulative, k);
  out.species = column_block(v.species, p, k, v.ldspecies);
  out.sites = column_block(v.sites, n, k, v.ldsites);
  if (v.sites_lc) out.sites_lc = column_block(v.sites_lc, n, k, v.ldsites);
  out.sums_of_squares = copy(v.sums_of_squares, k);
  out.lengths = copy(v.lengths, k);
  out.site_variances = copy(v.site_variances, k);
  out.lc_variances = copy(v.lc_variances, k);
}

// One analysis of a (yhat or yres): eigenanalysis and scaling; the observer is told of
// it, and its results are copied out when the result keeps its arrays.
fault analyse_into(const ordination_input& in, axis_kind kind, int maxaxes, const double* a,
                   ordination_observer& observer, workspace& w, axis_set& out) {
  int naxes = maxaxes, positive = 0;
  const fault f = analyse(in.method, in.eigmethod, in.threshold, in.scaling, kind, in.n, in.p, a, naxes,
                          positive, w, observer.failures());
  if (f) return f;
  if (naxes < 0) naxes = 0;
  out.kind = kind;
  out.naxes = naxes;
  out.positive = positive;
  out.eigsum = w.eigsum;
  const axis_view v = view_of_workspace(w, in, kind, naxes, positive);
  if (observer.keeps_arrays()) copy_out(v, in.n, in.p, out);
  observer.analysis_done(w, v);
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
  if (observer.keeps_arrays()) {
    if (r.qbar.data() != w.qbar) r.qbar = column_block(w.qbar, n, p, ld);
    r.xstd = column_block(w.x, n, m, ld);
  }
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
            analyse_into(in, axis_kind::canonical, maxcanon, w.yhat, observer, w, r.canonical))
      return f;
    r.has_canonical = true;
  }
  if (kept == 0 || wants_residuals(in.compute)) {
    observer.analysis_starting(axis_kind::residual, kept);
    if (const fault f =
            analyse_into(in, axis_kind::residual, maxnoncanon, w.yres, observer, w, r.residual))
      return f;
    r.has_residual = true;
  }
  return {};
}

}  // namespace

axis_view view_of(const axis_set& a, int n, int p) {
  axis_view v;
  v.kind = a.kind;
  v.naxes = a.naxes;
  v.positive = a.positive;
  v.eigsum = a.eigsum;
  v.eigval = data_or_null(a.eigval);
  v.cumulative = data_or_null(a.cumulative);
  v.species = data_or_null(a.species);
  v.ldspecies = p > 0 ? p : 1;
  v.sites = data_or_null(a.sites);
  v.sites_lc = data_or_null(a.sites_lc);
  v.ldsites = n > 0 ? n : 1;
  v.sums_of_squares = data_or_null(a.sums_of_squares);
  v.lengths = data_or_null(a.lengths);
  v.site_variances = data_or_null(a.site_variances);
  v.lc_variances = data_or_null(a.lc_variances);
  return v;
}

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
