// figure_data_of: the one place where the figures read a run.
#include "batch/figure.h"

#include "batch/svg.h"

namespace {

// Dereferences a.analysis without a check, so the caller must first rule out an axis that does not
// exist. Axes count from 1 and eigval from 0, hence j - 1.
std::string axis_title(const batch_run& run, const plotted_axis& a) {
  const double eig = a.analysis->axes->eigval[a.j - 1];
  return a.analysis->axis_name(a.j) + " (eigenvalue " + format_g(eig, 4) + ", " +
         percent_text(eig, run.result.total, 3) + ")";
}

// The scaling's meaning depends on the method as well as the scaling: scaling by sites gives
// "distance biplot" for RDA and PCA, but "sites at centroids of species" for CCA and CA.
std::string picture_title(const batch_run& run) {
  const batch_options& o = run.options;
  std::string method = run.m > 0 ? (o.method == ordination_method::rda ? "RDA" : "CCA") : (o.method == ordination_method::rda ? "PCA" : "CA");
  std::string meaning;
  if (o.method == ordination_method::rda) meaning = o.scaling == scaling_type::sites ? "distance biplot" : "correlation biplot";
  else meaning = o.scaling == scaling_type::sites ? "sites at centroids of species" : "species at centroids of sites";
  return method + ", scaling " + std::to_string(scaling_number(o.scaling)) + ": " + meaning;
}

}  // namespace

bool biplot_has_points(const figure_data& d) {
  for (const figure_group* g : {&d.sites, &d.species, &d.variables, &d.centroids})
    if (!g->points.empty()) return true;
  return false;
}

// Fills the title, eigenvalues and tests before it looks up the two axes, so the scree plot and
// the test figure have their data even when the biplot has none.
figure_data figure_data_of(const batch_run& run, int a, int b) {
  const batch_options& o = run.options;
  figure_data d;
  d.title = picture_title(run);
  d.labels = o.labels;
  d.total = run.result.total;
  d.inertia_word = o.method == ordination_method::rda ? "variance" : "inertia";
  d.broken_stick = run.m == 0;
  for (const named_analysis& n : run.analyses)
    for (int j = 1; j <= n.axes->naxes; ++j)
      d.eigenvalues.push_back({n.axis_name(j), n.axes->eigval[j - 1], n.axes->kind == axis_kind::canonical});

  if (run.tested) {
    const std::string prefix = o.method == ordination_method::rda ? "RDA" : "CCA";
    for (const permutation_test& t : run.tests.tests) {
      // A name other than "overall" and "first" is taken as a test of a single axis, numbered by
      // t.axis.
      std::string title = t.name == "overall" ? "overall test"
                          : t.name == "first" ? "first axis (" + prefix + "1)"
                                              : "axis " + prefix + std::to_string(t.axis);
      d.tests.push_back({title, t.f, t.p, t.permutations, t.permuted_f});
    }
    // The tests by term or by margin, each after the overall test.
    for (const permutation_test& t : run.tests.term_tests) {
      const std::string title = (t.name == "margin" ? "margin: " : "term: ") + term_name(run, t.term);
      d.tests.push_back({title, t.f, t.p, t.permutations, t.permuted_f});
    }
  }

  // The biplot's groups, when both axes exist.
  const plotted_axis ax = axis_of(run, a), ay = axis_of(run, b);
  // Returns with the four groups still empty, which biplot_has_points reports as false. The code
  // below relies on both pointers being set.
  if (!ax.analysis || !ay.analysis) return d;
  d.x_title = axis_title(run, ax);
  d.y_title = axis_title(run, ay);

  // lc scores exist for canonical axes only; a residual axis has one kind of site score.
  const bool canonical = ax.analysis->axes->kind == axis_kind::canonical || ay.analysis->axes->kind == axis_kind::canonical;
  // Scores are stored axis after axis, run.n values each: with 10 sites, site 3 (from 0) on axis 2
  // is element 1 * 10 + 3 = 13. The kind is tested per axis, so with lc scores asked for, a
  // canonical axis paired with a residual one takes sites_lc and the other takes sites.
  auto site_score = [&](const plotted_axis& p, int i) {
    const axis_set& s = *p.analysis->axes;
    const std::vector<double>& v = s.kind == axis_kind::canonical && o.site_scores == 2 ? s.sites_lc : s.sites;
    return v[static_cast<std::size_t>(p.j - 1) * run.n + i];
  };
  if (o.site_scores != 0) {
    d.site_scores = canonical ? (o.site_scores == 2 ? "lc scores" : "wa scores") : "";
    for (int i = 0; i < run.n; ++i) d.sites.points.push_back({site_score(ax, i), site_score(ay, i), run.sites[i]});
  }
  if (o.species) {
    auto species_score = [&](const plotted_axis& p, int k) {
      return p.analysis->axes->species[static_cast<std::size_t>(p.j - 1) * run.p + k];
    };
    for (int k = 0; k < run.p; ++k)
      d.species.points.push_back({species_score(ax, k), species_score(ay, k), run.species[k]});
    // Species as arrows in scaling 2 of RDA and PCA, as points otherwise.
    d.species.arrows = o.method == ordination_method::rda && o.scaling == scaling_type::species;
  }
  // The level centroids of factors, as points, when both axes are of an analysis that has
  // them; the factors' dummy columns are then not drawn as arrows.
  const bool centroids = ax.analysis == ay.analysis && !ax.analysis->centroid_names.empty();
  // Both axes index the one centroid table of c, with count values an axis, so they must belong to
  // the same analysis.
  if (centroids) {
    const named_analysis& c = *ax.analysis;
    const std::size_t count = c.centroid_names.size();
    for (std::size_t k = 0; k < count; ++k)
      d.centroids.points.push_back({c.centroids[static_cast<std::size_t>(ax.j - 1) * count + k],
                                    c.centroids[static_cast<std::size_t>(ay.j - 1) * count + k],
                                    c.centroid_names[k]});
  }
  // Flags are indexed by position in run.variables. A factor marks one column fewer than its
  // levels: first_dummy 4 with 3 levels marks 4 and 5. A negative first_dummy marks nothing, and
  // without centroids all flags stay false, so the dummy columns keep their arrows.
  std::vector<bool> dummy(run.variables.size(), false);
  if (centroids)
    for (const model_factor& f : run.factors)
      for (int k = f.first_dummy; f.first_dummy >= 0 && k < f.first_dummy + static_cast<int>(f.levels.size()) - 1; ++k)
        if (k < static_cast<int>(dummy.size())) dummy[static_cast<std::size_t>(k)] = true;
  // The variables' biplot scores; on a residual axis, uncorrelated with X, they are 0.
  const int kept = static_cast<int>(run.used.size());
  if (kept > 0 && canonical) {
    // The biplot table has one row for each entry of run.used, so k is a position in that list and
    // not in run.variables. With used = {0, 2, 3}, k = 1 on axis 2 reads element 1 * 3 + 1 = 4,
    // and its name is variables[2].
    auto biplot_score = [&](const plotted_axis& p, int k) {
      if (p.analysis->axes->kind != axis_kind::canonical) return 0.0;
      return p.analysis->biplot[static_cast<std::size_t>(p.j - 1) * kept + k];
    };
    // Dummies are skipped inside the loop rather than removed from run.used beforehand, because k
    // and kept must go on matching the layout of the scores.
    for (int k = 0; k < kept; ++k)
      if (!dummy[static_cast<std::size_t>(run.used[k])])
        d.variables.points.push_back({biplot_score(ax, k), biplot_score(ay, k), run.variables[run.used[k]]});
    d.variables.arrows = true;
  }
  return d;
}
