/*
 * Turns the engine's result into what the outputs name and draw, and works out R2. Orienting and
 * rescaling change run.result in place, so they come before name_analyses, which computes biplot
 * scores and centroids from the scores as they then stand and keeps pointers into run.result.
 * axis_count and axis_of walk the list it builds. The R2 functions work from the eigenvalues,
 * run.used and the permuted F values, while the term functions at the end map coded columns back
 * to their factors.
 */
#include "batch/run.h"

#include <cmath>

#include "analysis/biplot.h"
#include "batch/selection.h"

namespace {

// Flips an axis whose species score of largest magnitude is negative: (-3, 2) becomes (3, -2). The
// site scores of both kinds flip with it, so every product of a site and a species score is
// unchanged. On a tie in magnitude the first species decides.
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

// The site and species factors multiply to 1, so the products of the scores survive the rescaling.
// With n = 5 and total = 64, c is 4 and root is 2: sites scaling multiplies sites by 1/4 and
// species by 4, any other scaling by 2 and 1/2. Not idempotent: a second call would scale again.
void to_vegan_scale(ordination_result& r, ordination_method method, scaling_type scaling, int n) {
  if (method != ordination_method::rda) return;
  const double c = std::sqrt(std::sqrt((n - 1) * r.total));
  const double root = std::sqrt(static_cast<double>(n - 1));
  const bool first = scaling == scaling_type::sites;
  const double site = first ? 1 / c : c / root;
  const double species = first ? c : root / c;
  for (axis_set* a : {&r.canonical, &r.residual}) {
    for (double& v : a->sites) v *= site;
    for (double& v : a->sites_lc) v *= site;
    for (double& v : a->species) v *= species;
  }
}

namespace {

// The centroids of the levels of the run's factors in the site scores of a, weighted
// by the row weights.
void add_centroids(const batch_run& run, named_analysis& a) {
  const int naxes = a.axes->naxes;
  const std::vector<double>& w = run.result.rowweight;
  auto sites_of = [&](const model_factor& f, std::size_t level) {
    std::vector<int> sites;
    for (int i = 0; i < run.n; ++i)
      if (f.level[static_cast<std::size_t>(i)] == static_cast<int>(level)) sites.push_back(i);
    return sites;
  };
  std::vector<std::vector<int>> groups;  // the sites of every centroid given, or of a condition's level
  std::vector<std::vector<double>> rows;
  // The levels of the conditions enter groups without a row, so they give no centroid themselves
  // but suppress any later level with the same sites.
  for (const model_factor& f : run.condition_factors)
    for (std::size_t level = 0; level < f.levels.size(); ++level) groups.push_back(sites_of(f, level));
  for (const model_factor& f : run.factors)
    for (std::size_t level = 0; factor_in_model(run, f) && f.levels.size() > 1 && level < f.levels.size(); ++level) {
      // sites_of lists sites in ascending order, so comparing two vectors compares the sets. A
      // level without sites is skipped too, as its weight of 0 would be a divisor below.
      std::vector<int> sites = sites_of(f, level);
      bool again = false;
      for (const std::vector<int>& g : groups) again = again || g == sites;
      if (again || sites.empty()) continue;
      std::vector<double> row(static_cast<std::size_t>(naxes));
      double weight = 0;
      for (int i : sites) weight += w.empty() ? 1.0 : w[static_cast<std::size_t>(i)];
      for (int j = 0; j < naxes; ++j) {
        const double* score = a.axes->sites.data() + static_cast<std::size_t>(j) * run.n;
        double sum = 0;
        for (int i : sites) sum += (w.empty() ? 1.0 : w[static_cast<std::size_t>(i)]) * score[i];
        // Scores 1 and 4 with weights 1 and 3 give (1 + 12) / 4 = 3.25.
        row[static_cast<std::size_t>(j)] = sum / weight;
      }
      groups.push_back(std::move(sites));
      rows.push_back(std::move(row));
      a.centroid_names.push_back(f.name + f.levels[level]);
    }
  const std::size_t count = rows.size();
  // The rows are kept per centroid while their number is unknown, then laid out axis by axis:
  // centroid k on axis j is at j * count + k.
  a.centroids.assign(count * static_cast<std::size_t>(naxes), 0.0);
  for (std::size_t k = 0; k < count; ++k)
    for (int j = 0; j < naxes; ++j) a.centroids[static_cast<std::size_t>(j) * count + k] = rows[k][static_cast<std::size_t>(j)];
}

}  // namespace

// Each entry's axes points into run.result, so the result must stay in place, and the run not be
// copied elsewhere, while the list is in use. Clearing first lets a repeated call rebuild the list
// instead of doubling it.
void name_analyses(batch_run& run, const std::vector<double>& x) {
  run.analyses.clear();
  const bool rda = run.options.method == ordination_method::rda;
  const ordination_result& r = run.result;
  if (r.has_canonical) {
    named_analysis a;
    a.name = "canonical";
    a.prefix = rda ? "RDA" : "CCA";
    a.axes = &r.canonical;
    const int naxes = r.canonical.naxes;
    std::vector<double> all(static_cast<std::size_t>(run.m) * naxes);
    if (run.m > 0 && naxes > 0)
      biplot(run.n, run.m, naxes, run.conditions.empty() ? r.xstd.data() : x.data(), run.n, r.rowweight.data(),
             r.canonical.sites_lc.data(), run.n, all.data(), run.m);
    // The engine's columns that its regression kept, in order.
    std::vector<bool> dropped(static_cast<std::size_t>(run.m), false);
    // left_out counts columns from 1, dropped from 0.
    for (int k : r.left_out)
      if (k >= 1 && k <= run.m) dropped[static_cast<std::size_t>(k - 1)] = true;
    std::vector<int> kept_columns;
    for (int k = 0; k < run.m; ++k)
      if (!dropped[static_cast<std::size_t>(k)]) kept_columns.push_back(k);
    const int kept = static_cast<int>(kept_columns.size());
    a.biplot.resize(static_cast<std::size_t>(kept) * naxes);
    for (int j = 0; j < naxes; ++j) {
      const double lambda = r.canonical.eigval[static_cast<std::size_t>(j)];
      // Only sites scaling shrinks the arrows: with lambda = 2 and total = 8 an RDA axis gets
      // sqrt(2 / 8) = 0.5.
      const double scale = run.options.scaling != scaling_type::sites ? 1.0 : rda ? std::sqrt(lambda / r.total) : std::sqrt(lambda);
      // The source has run.m values per axis, the target only kept. With m = 4 and the second
      // column dropped, kept_columns is 0, 2, 3, and on axis j = 1 entry k = 1 goes from all[6] to
      // biplot[4].
      for (int k = 0; k < kept; ++k)
        a.biplot[static_cast<std::size_t>(j) * kept + k] =
            scale * all[static_cast<std::size_t>(j) * run.m + kept_columns[static_cast<std::size_t>(k)]];
    }
    if (has_model_factors(run)) add_centroids(run, a);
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

// Numbers axes from 1 straight through the analyses. With 2 canonical and 3 residual axes, k = 4
// passes the first two and gives residual axis 2; a number past the last axis gives an empty
// plotted_axis.
plotted_axis axis_of(const batch_run& run, int k) {
  for (const named_analysis& a : run.analyses) {
    if (k <= a.axes->naxes) return {&a, k};
    k -= a.axes->naxes;
  }
  return {};
}

double canonical_sum(const ordination_result& r) {
  double sum = 0;
  for (int j = 0; r.has_canonical && j < r.canonical.naxes; ++j) sum += r.canonical.eigval[static_cast<std::size_t>(j)];
  return sum;
}

// For r2 = 0.6, n = 11 and k = 2, df is 8 and the result 1 - 0.4 * 10 / 8 = 0.5. It is not
// clamped, so a weak model can come out below 0; without residual degrees of freedom it is NaN.
double ezekiel_adjusted(double r2, int n, int k) {
  const int df = n - k - 1;
  return df > 0 ? 1 - (1 - r2) * (n - 1) / df : std::nan("");
}

void rda_r_squared(batch_run& run) {
  const ordination_result& r = run.result;
  if (!r.has_canonical || !(r.total > 0)) return;
  run.r2 = canonical_sum(r) / r.total;
  run.has_r2 = true;
  run.r2_adjusted = ezekiel_adjusted(run.r2, run.n, static_cast<int>(run.used.size()));
}

// A null test stands for permutations that could not be had: R2 is still set, but with no permuted
// F the count is 0 and the adjusted value NaN.
void cca_r_squared(batch_run& run, const permutation_test* test) {
  const ordination_result& r = run.result;
  if (!r.has_canonical || !(r.total > 0)) return;
  run.r2 = canonical_sum(r) / r.total;
  run.has_r2 = true;
  const permutation_test none;
  const permutation_test& overall = test ? *test : none;
  run.r2_permutations = static_cast<int>(overall.permuted_f.size());
  run.r2_adjusted = permuted_adjusted(run.r2, overall);
}

// Each permuted F is turned back into an R2: F = 3 with q = 2 and df = 6 gives 6 / 12 = 0.5. If
// that is the mean, an r2 of 0.75 adjusts to 1 - 0.25 / 0.5 = 0.5.
double permuted_adjusted(double r2, const permutation_test& overall) {
  const double q = overall.df, df = overall.df_residual;
  double mean = 0;
  for (double f : overall.permuted_f) mean += f * q / (f * q + df);
  const std::size_t count = overall.permuted_f.size();
  return count > 0 && df > 0 ? 1 - (1 - r2) / (1 - mean / static_cast<double>(count)) : std::nan("");
}

// Analyses and tests base's data again with the columns of x, base.n values each, as the only
// constraints; base itself is untouched. A refusal, an unfinished test or an empty one gives NaN.
// *cancelled is only ever set to true, so the caller must clear it beforehand.
double model_permuted_adjusted(double r2, const ordination_input& base, const std::vector<double>& x,
                               const permtest_options& options, bool* cancelled) {
  ordination_input model = base;
  model.m = static_cast<int>(x.size() / static_cast<std::size_t>(base.n));
  model.x = x.data(), model.ldx = base.n;
  model.c = 0, model.z = nullptr, model.ldz = 0;
  model.compute = analyses_wanted::canonical;
  const ordination_result r = ordinate(model);
  if (r.refused.kind != fault_kind::none) return std::nan("");
  const permtest_result t = permtest(model, r, options);
  if (t.status == permtest_status::cancelled && cancelled) *cancelled = true;
  if (t.status != permtest_status::done || t.tests.empty()) return std::nan("");
  return permuted_adjusted(r2, t.tests[0]);
}

// Without a selection every factor counts as in the model; with one, a step must have entered the
// factor's term, known by its first dummy. Negative terms are passed over, so they cannot match a
// factor whose first_dummy is negative.
bool factor_in_model(const batch_run& run, const model_factor& f) {
  if (!run.selection) return true;
  for (const selection_step& st : run.selection->steps)
    if (st.term >= 0 && st.term == f.first_dummy) return true;
  return false;
}

bool has_model_factors(const batch_run& run) {
  for (const model_factor& f : run.factors)
    if (factor_in_model(run, f)) return true;
  return false;
}

// Both vectors grow together: the values of collinear[i] start at i * run.n in collinear_x, so
// column must hold run.n values.
void add_collinear(batch_run& run, int variable, const double* column) {
  run.collinear.push_back(variable);
  run.collinear_x.insert(run.collinear_x.end(), column, column + run.n);
}

// A factor takes one column fewer than its levels and its term bears the number of the first. With
// 4 levels from column 5, variables 5, 6 and 7 all give 5, while 8 gives itself unless another
// factor covers it.
int term_of_variable(const batch_run& run, int variable) {
  for (const model_factor& f : run.factors)
    if (f.first_dummy >= 0 && variable >= f.first_dummy && variable < f.first_dummy + static_cast<int>(f.levels.size()) - 1)
      return f.first_dummy;
  return variable;
}

// One term per engine column, in the engine's order, so the columns of one factor share a number.
std::vector<int> term_numbers(const batch_run& run) {
  std::vector<int> terms;
  for (int k = 0; k < run.m; ++k)
    terms.push_back(term_of_variable(
        run, k < static_cast<int>(run.engine_columns.size()) ? run.engine_columns[static_cast<std::size_t>(k)] : k));
  return terms;
}

// Factors are looked up first, since a factor's term number is also the index of its first dummy,
// whose own name would otherwise be returned.
std::string term_name(const batch_run& run, int number) {
  for (const model_factor& f : run.factors)
    if (f.first_dummy == number) return f.name;
  return number >= 0 && number < static_cast<int>(run.variables.size()) ? run.variables[static_cast<std::size_t>(number)]
                                                                          : std::to_string(number);
}
