#include "batch/selection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/alias.h"
#include "batch/load.h"
#include "batch/messages.h"

namespace {

// The columns of x given, n x their number.
std::vector<double> columns_of(const ordination_input& in, const std::vector<int>& cols) {
  // Packs the columns without the gaps that ldx may leave, so callers pass n as the leading
  // dimension of the copy.
  std::vector<double> out;
  out.reserve(static_cast<std::size_t>(in.n) * cols.size());
  for (int c : cols) {
    const double* from = in.x + static_cast<std::size_t>(c) * static_cast<std::size_t>(in.ldx);
    out.insert(out.end(), from, from + in.n);
  }
  return out;
}

struct fit {
  bool ok = false;
  bool cancelled = false;  // a permutation adjustment was interrupted
  int q = 0;  // columns kept
  std::vector<int> columns;  // those columns
  double r2 = 0, r2_adjusted = 0;
  double z_r2 = 0;  // the R2 of the covariables alone
};

// Ezekiel's adjustment of r2 for k variables and n objects.
double ezekiel(double r2, int n, int k) { return 1 - (1 - r2) * (n - 1) / (n - k - 1); }

// The covariables of base followed by the columns of x given, n x their number.
std::vector<double> with_covariables(const ordination_input& base, const std::vector<int>& cols) {
  std::vector<double> out;
  for (int k = 0; k < base.c; ++k) {
    const double* from = base.z + static_cast<std::size_t>(k) * static_cast<std::size_t>(base.ldz);
    out.insert(out.end(), from, from + base.n);
  }
  const std::vector<double> x = columns_of(base, cols);
  out.insert(out.end(), x.begin(), x.end());
  return out;
}

// The columns of cols that are neither a combination of the covariables of base nor of
// the columns before them (weights: the sites' weights of the aliasing, or empty).
std::vector<int> independent_of(const ordination_input& base, const std::vector<int>& cols,
                                const std::vector<double>& weights) {
  const std::vector<double> x = columns_of(base, cols);
  const alias_result a = find_aliased_after(base.n, base.c, base.z, base.ldz, static_cast<int>(cols.size()), x.data(),
                                            base.n, weights.empty() ? nullptr : weights.data());
  std::vector<int> kept;
  for (int k : a.kept) kept.push_back(cols[static_cast<std::size_t>(k)]);
  return kept;
}

// R2 of the analysis of Y on the columns, with the covariables of base when it has them,
// and its adjustment; the columns that are combinations of the covariables and of those
// before them left out of that model. RDA (perm null): Ezekiel's, or for a partial RDA
// Ezekiel's of the columns and the covariables together less Ezekiel's of the covariables
// alone. CCA: the permutation adjustment at perm's seed of the columns, or of the
// covariables and the columns together less z_adjusted, that of the covariables alone at
// the same seed.
fit r_squared(const ordination_input& base, const std::vector<int>& cols, const std::vector<double>& weights,
              const permtest_options* perm = nullptr, double z_adjusted = 0) {
  fit out;
  out.columns = independent_of(base, cols, weights);
  const std::vector<int>& kept = out.columns;
  const std::vector<double> x = columns_of(base, kept);
  ordination_input in = base;
  in.m = static_cast<int>(kept.size());
  in.x = x.data(), in.ldx = base.n;
  in.compute = analyses_wanted::canonical;
  const ordination_result r = ordinate(in);
  if (r.refused.kind != fault_kind::none || !(r.total > 0)) return out;
  const double sum = canonical_sum(r);
  out.q = in.m - static_cast<int>(r.left_out.size());
  out.r2 = sum / r.total;
  out.z_r2 = r.conditional / r.total;
  const int c = base.c > 0 ? base.c : 0;
  out.ok = base.n - out.q - c - 1 > 0;
  if (!out.ok) out.r2_adjusted = std::nan("");
  else if (perm)
    out.r2_adjusted = c == 0 ? model_permuted_adjusted(out.r2, base, x, *perm, &out.cancelled)
                             : model_permuted_adjusted((r.conditional + sum) / r.total, base,
                                                   with_covariables(base, kept), *perm, &out.cancelled) -
                                   z_adjusted;
  else if (c == 0) out.r2_adjusted = ezekiel(out.r2, base.n, out.q);
  else out.r2_adjusted = ezekiel((r.conditional + sum) / r.total, base.n, out.q + c) -
                         ezekiel(r.conditional / r.total, base.n, c);
  out.ok = out.ok && !std::isnan(out.r2_adjusted);
  return out;
}

// CCA: the permutation adjustment at perm's seed of z_r2, the R2 of the covariables alone
// (0 without them).
double covariables_adjusted(double z_r2, const ordination_input& base, const permtest_options& perm,
                            bool& cancelled) {
  return base.c > 0 ? model_permuted_adjusted(z_r2, base, with_covariables(base, {}), perm, &cancelled) : 0;
}

}  // namespace

selection_result select_forward(const batch_run& run, const ordination_input& base, const permtest_options& tests,
                                double alpha) {
  selection_result s;
  // The terms in the order of the table, each with its columns.
  const std::vector<int> numbers = term_numbers(run);
  std::vector<int> terms;
  std::vector<std::vector<int>> term_columns;
  for (int k = 0; k < static_cast<int>(numbers.size()); ++k) {
    auto at = std::find(terms.begin(), terms.end(), numbers[static_cast<std::size_t>(k)]);
    if (at == terms.end()) {
      terms.push_back(numbers[static_cast<std::size_t>(k)]);
      term_columns.emplace_back();
      at = terms.end() - 1;
    }
    term_columns[static_cast<std::size_t>(at - terms.begin())].push_back(k);
  }
  std::vector<int> all(numbers.size());
  for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
  // CCA's adjusted R2 come from permutations: the full model's at the seed, those of the
  // models of step k at the seed of its test, seed + k - 1, the same permutations for every
  // candidate of the step.
  const bool cca = base.method == ordination_method::cca;
  const auto drawn_at = [&tests](std::uint64_t seed) {
    permtest_options o = tests;
    o.overall = true, o.first = false, o.by_axis = false, o.by_term = false, o.margin = false;
    o.terms.clear();
    o.seed = seed;
    return o;
  };
  // Every model judges the collinearity of its own columns, in the order given: the
  // covariables, the terms selected, the candidate (the full model: the table's order).
  const std::vector<double> weights = aliasing_weights(run, base.y);
  bool cancelled = false;
  fit full = r_squared(base, all, weights);
  const double z_r2 = full.z_r2;
  if (cca) {
    const permtest_options o = drawn_at(tests.seed);
    full = r_squared(base, all, weights, &o, covariables_adjusted(z_r2, base, o, cancelled));
  }
  if (cancelled || full.cancelled) {
    s.stop = selection_stop::cancelled;
    return s;
  }
  s.full_r2 = full.r2, s.full_r2_adjusted = full.r2_adjusted;
  // Adjusted R2 equal to the full model's up to rounding (the last term completing it).
  const double slack = 1e-10 * std::max(1.0, std::fabs(full.r2_adjusted));

  std::vector<bool> taken(terms.size(), false);
  std::vector<int> selected;  // columns kept in the model, in the order of selection
  fit current;                // the empty model: R2 0, adjusted 0
  for (std::size_t step = 1;; ++step) {
    const permtest_options drawn = drawn_at(tests.seed + (step - 1));
    const double z_adjusted = cca ? covariables_adjusted(z_r2, base, drawn, cancelled) : 0;
    int best = -1;
    fit best_fit;
    for (std::size_t t = 0; t < terms.size() && !cancelled; ++t) {
      if (taken[t]) continue;
      std::vector<int> cols = selected;
      cols.insert(cols.end(), term_columns[t].begin(), term_columns[t].end());
      const fit f = r_squared(base, cols, weights, cca ? &drawn : nullptr, z_adjusted);
      cancelled = cancelled || f.cancelled;
      if (!f.ok || f.q <= current.q) continue;  // no column of its own, or no residual left
      if (best < 0 || f.r2_adjusted > best_fit.r2_adjusted) best = static_cast<int>(t), best_fit = f;
    }
    if (cancelled) {
      s.stop = selection_stop::cancelled;
      break;
    }
    if (best < 0) {
      // Every term added, or those left add no column to the model.
      s.stop = std::find(taken.begin(), taken.end(), false) == taken.end() || current.q == full.q
                   ? selection_stop::all_terms
                   : selection_stop::no_gain;
      break;
    }
    if (!(best_fit.r2_adjusted > current.r2_adjusted)) {
      s.stop = selection_stop::no_gain;
      break;
    }
    selection_step st;
    st.term = terms[static_cast<std::size_t>(best)];
    st.df = best_fit.q - current.q;
    st.r2 = best_fit.r2, st.r2_adjusted = best_fit.r2_adjusted;
    st.seed = tests.seed + (step - 1);
    st.f = st.p = std::nan("");  // not tested yet
    // A model of the full model's rank is the full model (CCA's two adjustments of it
    // differ by their permutations).
    const bool completes = best_fit.q == full.q;
    if (!completes && best_fit.r2_adjusted > full.r2_adjusted + slack) {
      s.stop = selection_stop::r2_above, s.stop_step = st, s.has_stop_step = true;
      break;
    }
    // The term's test: the partial RDA (CCA) of Y on the term's columns kept in its model,
    // the covariables and the terms selected as its covariables.
    const std::vector<int>& term = term_columns[static_cast<std::size_t>(best)];
    std::vector<int> own;
    for (int k : best_fit.columns)
      if (std::find(term.begin(), term.end(), k) != term.end()) own.push_back(k);
    const std::vector<double> z = with_covariables(base, selected);
    const std::vector<double> x = columns_of(base, own);
    ordination_input in = base;
    in.m = static_cast<int>(own.size());
    in.x = x.data(), in.ldx = base.n;
    in.c = static_cast<int>(z.size()) / base.n;
    in.z = in.c > 0 ? z.data() : nullptr, in.ldz = base.n;
    in.compute = analyses_wanted::canonical;
    const ordination_result r = ordinate(in);
    permtest_result pr;
    if (r.refused.kind == fault_kind::none) pr = permtest(in, r, drawn);
    else pr.status = permtest_status::singular;
    if (pr.status == permtest_status::cancelled || pr.status == permtest_status::out_of_memory) {
      s.stop = pr.status == permtest_status::cancelled ? selection_stop::cancelled : selection_stop::no_memory;
      break;
    }
    if (pr.status != permtest_status::done || pr.tests.empty()) {
      s.stop = selection_stop::untestable, s.stop_step = st, s.has_stop_step = true;
      break;
    }
    st.f = pr.tests[0].f, st.p = pr.tests[0].p, st.permutations = pr.tests[0].permutations;
    if (st.p > alpha) {
      s.stop = selection_stop::p_above, s.stop_step = st, s.has_stop_step = true;
      break;
    }
    s.steps.push_back(st);
    taken[static_cast<std::size_t>(best)] = true;
    selected = best_fit.columns;
    current = best_fit;
    s.columns.insert(s.columns.end(), term.begin(), term.end());
  }
  std::sort(s.columns.begin(), s.columns.end());
  return s;
}

namespace {

// The numbers in braces follow the order of the texts that selection_lines passes to say, so both
// languages and that list have to change together.
const bilingual step_line{
    "selection, etape {1}: {2} ({3} dl), R2 = {4}, R2 ajuste = {5}, F = {6}, p = {7} ({8} permutations, graine {9})",
    "selection, step {1}: {2} ({3} df), R2 = {4}, adjusted R2 = {5}, F = {6}, p = {7} ({8} permutations, seed {9})"};
const bilingual stop_all{"selection: tous les termes sont ajoutes (R2 ajuste du modele complet {1})",
                         "selection: every term added (adjusted R2 of the full model {1})"};
const bilingual stop_p{"selection arretee: {1} aurait p = {2} > {3} (F = {4})",
                       "selection stopped: {1} would have p = {2} > {3} (F = {4})"};
const bilingual stop_r2{"selection arretee: avec {1}, le R2 ajuste {2} depasserait celui du modele complet {3}",
                        "selection stopped: with {1}, the adjusted R2 {2} would exceed the full model's {3}"};
const bilingual stop_gain{"selection arretee: aucun terme restant n'augmente le R2 ajuste",
                          "selection stopped: no term left raises the adjusted R2"};
const bilingual stop_untestable{"selection arretee: {1} ne peut etre teste (pas de degre de liberte residuel)",
                                "selection stopped: {1} cannot be tested (no residual degree of freedom)"};

std::string g(double v, int digits) {
  char b[40];
  std::snprintf(b, sizeof b, "%.*g", digits, v);
  return b;
}

// Shows as many decimals as the permutation count has digits: 999 give three, so 0.001 stays
// visible, and 9999 give four.
std::string p_text(double p, int permutations) {
  char b[40];
  std::snprintf(b, sizeof b, "%.*f", static_cast<int>(std::to_string(permutations).size()), p);
  return b;
}

}  // namespace

std::vector<std::string> selection_lines(const batch_run& run, const selection_result& s, double alpha, int lang) {
  std::vector<std::string> lines;
  int k = 0;
  for (const selection_step& st : s.steps)
    lines.push_back(say(step_line, lang,
                        {std::to_string(++k), term_name(run, st.term), std::to_string(st.df), g(st.r2, 6),
                         g(st.r2_adjusted, 6), g(st.f, 5), p_text(st.p, st.permutations),
                         std::to_string(st.permutations), std::to_string(st.seed)}));
  const std::string name = s.has_stop_step ? term_name(run, s.stop_step.term) : "";
  switch (s.stop) {
    case selection_stop::all_terms: lines.push_back(say(stop_all, lang, {g(s.full_r2_adjusted, 6)})); break;
    case selection_stop::p_above:
      lines.push_back(say(stop_p, lang,
                          {name, p_text(s.stop_step.p, s.stop_step.permutations), g(alpha, 6), g(s.stop_step.f, 5)}));
      break;
    case selection_stop::r2_above:
      lines.push_back(say(stop_r2, lang, {name, g(s.stop_step.r2_adjusted, 6), g(s.full_r2_adjusted, 6)}));
      break;
    case selection_stop::no_gain: lines.push_back(say(stop_gain, lang)); break;
    case selection_stop::untestable: lines.push_back(say(stop_untestable, lang, {name})); break;
    case selection_stop::cancelled:
    case selection_stop::no_memory: break;  // the run stops with its own message
  }
  return lines;
}
