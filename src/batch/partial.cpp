#include "batch/partial.h"

#include <cmath>
#include <vector>

#include "analysis/permtest.h"

namespace {

// Ezekiel's adjustment of r2 for k variables and n objects; NaN without residual.
double ezekiel(double r2, int n, int k) {
  const int df = n - k - 1;
  return df > 0 ? 1 - (1 - r2) * (n - 1) / df : std::nan("");
}

// The permutation adjustment of r2, the R2 of the model whose k constraints are the
// columns of x (n x k, no covariables): its overall test's permuted F; NaN when it
// cannot be had.
double permuted_adjustment(double r2, const ordination_input& in, const std::vector<double>& x, int k,
                           const permtest_options& options) {
  ordination_input model = in;
  model.m = k;
  model.x = x.data();
  model.ldx = in.n;
  model.c = 0;
  model.z = nullptr;
  model.ldz = 0;
  model.compute = analyses_wanted::canonical;
  const ordination_result r = ordinate(model);
  if (r.refused.kind != fault_kind::none) return std::nan("");
  const permtest_result t = permtest(model, r, options);
  if (t.status != permtest_status::done || t.tests.empty()) return std::nan("");
  const permutation_test& overall = t.tests[0];
  const double q = overall.df, df = overall.df_residual;
  double mean = 0;
  for (double f : overall.permuted_f) mean += f * q / (f * q + df);
  const std::size_t count = overall.permuted_f.size();
  return count > 0 && df > 0 ? 1 - (1 - r2) / (1 - mean / static_cast<double>(count)) : std::nan("");
}

}  // namespace

void partial_r_squared(batch_run& run, const ordination_input& in) {
  const ordination_result& r = run.result;
  if (!r.has_canonical || !(r.total > 0) || run.used.empty()) return;
  double sum = 0;
  for (int j = 0; j < r.canonical.naxes; ++j) sum += r.canonical.eigval[static_cast<std::size_t>(j)];
  run.r2 = sum / r.total;
  run.has_r2 = true;
  // The R2 of X and Z together, and of Z alone.
  const double both = (r.conditional + sum) / r.total, alone = r.conditional / r.total;
  const int n = run.n, q = static_cast<int>(run.used.size()), c = static_cast<int>(run.conditions.size());
  if (run.options.method == ordination_method::rda) {
    run.r2_adjusted = ezekiel(both, n, q + c) - ezekiel(alone, n, c);
    return;
  }
  const batch_options& o = run.options;
  permtest_options t;
  t.permutations = run.tested ? o.permutations : 999;
  t.seed = o.seed;
  t.threads = o.threads;
  t.overall = true;
  t.first = false;
  t.fixed_weights = o.cca_fixed_weights;
  run.r2_permutations = t.permutations;
  // Z, then X as the engine had it (its regression leaves out the same variables).
  std::vector<double> z;
  for (int k = 0; k < c; ++k)
    z.insert(z.end(), in.z + static_cast<std::size_t>(k) * in.ldz, in.z + static_cast<std::size_t>(k) * in.ldz + n);
  std::vector<double> zx = z;
  for (int k = 0; k < in.m; ++k)
    zx.insert(zx.end(), in.x + static_cast<std::size_t>(k) * in.ldx, in.x + static_cast<std::size_t>(k) * in.ldx + n);
  run.r2_adjusted = permuted_adjustment(both, in, zx, c + in.m, t) - permuted_adjustment(alone, in, z, c, t);
}
