/*
 * Fills in the R2 fields of a run with covariables from the engine's finished result, and for CCA
 * analyses the data twice more with stacked columns as constraints. It counts run.used, so the
 * variables the regression dropped must be sorted out first.
 */
#include "batch/partial.h"

#include <cmath>
#include <vector>

#include "analysis/permtest.h"

void partial_r_squared(batch_run& run, const ordination_input& in) {
  const ordination_result& r = run.result;
  // Written as !(total > 0), the test also turns away a NaN total; has_r2 then stays as it was.
  if (!r.has_canonical || !(r.total > 0) || run.used.empty()) return;
  const double sum = canonical_sum(r);
  run.r2 = sum / r.total;
  run.has_r2 = true;
  // The R2 of X and Z together, and of Z alone.
  const double both = (r.conditional + sum) / r.total, alone = r.conditional / r.total;
  const int n = run.n, q = static_cast<int>(run.used.size()), c = static_cast<int>(run.conditions.size());
  if (run.options.method == ordination_method::rda) {
    // With n = 20, q = 3 and c = 2 the residual degrees of freedom are 14 and 17; a NaN in either
    // term carries into the difference.
    run.r2_adjusted = ezekiel_adjusted(both, n, q + c) - ezekiel_adjusted(alone, n, c);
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
  // Both calls take the same t, hence the same seed and count.
  run.r2_adjusted = model_permuted_adjusted(both, in, zx, t) - model_permuted_adjusted(alone, in, z, t);
}
