#include "batch/run.h"

#include <cmath>

#include "analysis/biplot.h"

namespace {

void orient(axis_set& a, int p, int n) {
  for (int j = 0; j < a.naxes; ++j) {
    double* species = a.species.data() + static_cast<std::size_t>(j) * p;
    int largest = 0;
    for (int k = 1; k < p; ++k)
      if (std::fabs(species[k]) > std::fabs(species[largest])) largest = k;
    if (!(species[largest] < 0)) continue;
    for (int k = 0; k < p; ++k) species[k] = -species[k];
    for (std::vector<double>* scores : {&a.sites, &a.sites_lc}) {
      if (scores->empty()) continue;
      double* s = scores->data() + static_cast<std::size_t>(j) * n;
      for (int i = 0; i < n; ++i) s[i] = -s[i];
    }
  }
}

}  // namespace

void orient_axes(ordination_result& result, int p, int n) {
  if (result.has_canonical) orient(result.canonical, p, n);
  if (result.has_residual) orient(result.residual, p, n);
}

void name_analyses(batch_run& run) {
  run.analyses.clear();
  const bool rda = run.options.method == 1;
  const ordination_result& r = run.result;
  if (r.has_canonical) {
    named_analysis a;
    a.name = "canonical";
    a.prefix = rda ? "RDA" : "CCA";
    a.axes = &r.canonical;
    const int naxes = r.canonical.naxes;
    const int kept = static_cast<int>(run.used.size());
    std::vector<double> all(static_cast<std::size_t>(run.m) * naxes);
    if (run.m > 0 && naxes > 0)
      biplot(run.n, run.m, naxes, r.xstd.data(), run.n, r.rowweight.data(), r.canonical.sites_lc.data(),
             run.n, all.data(), run.m);
    a.biplot.resize(static_cast<std::size_t>(kept) * naxes);
    for (int j = 0; j < naxes; ++j)
      for (int k = 0; k < kept; ++k)
        a.biplot[static_cast<std::size_t>(j) * kept + k] = all[static_cast<std::size_t>(j) * run.m + run.used[k]];
    run.analyses.push_back(std::move(a));
  }
  if (r.has_residual) {
    named_analysis a;
    a.name = run.m > 0 ? "residual" : "unconstrained";
    a.prefix = rda ? "PC" : "CA";
    a.axes = &r.residual;
    run.analyses.push_back(std::move(a));
  }
}

int axis_count(const batch_run& run) {
  int count = 0;
  for (const named_analysis& a : run.analyses) count += a.axes->naxes;
  return count;
}

plotted_axis axis_of(const batch_run& run, int k) {
  for (const named_analysis& a : run.analyses) {
    if (k <= a.axes->naxes) return {&a, k};
    k -= a.axes->naxes;
  }
  return {};
}
