// Forward selection of the terms of X for an RDA or a CCA (--select forward), with the double
// stopping rule of Blanchet, Legendre and Borcard (2008, Ecology 89: 2623-2632): at each
// step, of the terms not yet in the model, the one whose addition gives the largest
// adjusted R2 (Ezekiel's for RDA) is taken, and it is added when
//   - the adjusted R2 of the model with it is at most that of the full model (all the
//     terms), and
//   - its permutation p is at most alpha: the test of the term after the terms already
//     selected, the overall test of the partial RDA (CCA) of Y on the term with the selected
//     terms as covariables (reduced model), F = (S_term / df_term) / (RSS / (n - q - 1))
//     with RSS and q those of the model with the term;
// otherwise the selection stops. A factor is one term (its dummies together). The test of
// step k uses the seed + k - 1, so a selection repeats bit for bit.
// Collinearity is judged in each model: a candidate's columns that are combinations of
// the covariables, the terms already selected and its own earlier columns are left out of
// that model and its test, and its df counts those kept; a term thus enters whole, whatever
// the other terms of X (the full model's columns are judged in the table's order).
// With covariables (the input's z), they stay in every model: each test has them besides
// the terms selected as its covariables (q of F counts them), and every R2 is that of the
// partial model, as vegan's ordiR2step from Y ~ 1 + Condition(Z) gives it: the terms'
// share of the total inertia, adjusted as Ezekiel's of the terms and covariables together
// less Ezekiel's of the covariables alone (0 for the model of no term).
// CCA: the adjusted R2 are drawn from permutations (as the analysis' own, batch/partial.h):
// 1 - (1 - R2) / (1 - mean R2*) from the permuted F of the overall test of Y on the model's
// columns (with covariables: on them and the covariables, less the same of the covariables
// alone), with the tests' number of permutations, the full model's at the seed and those
// of every candidate of step k at the seed of its test, seed + k - 1. The model with the
// last term is the full model: it is never above the full model's adjusted R2.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/permtest.h"
#include "batch/run.h"

struct selection_step {
  int term = -1;          // term number (term_numbers)
  int df = 0;             // the term's columns kept after the covariables and the terms before it
  double r2 = 0, r2_adjusted = 0;  // of the model with the terms selected so far
  double f = 0, p = 0;    // the term's test after the terms before it
  int permutations = 0;
  std::uint64_t seed = 0;
};

enum class selection_stop {
  all_terms,   // every term was added
  p_above,     // the best candidate's p is above alpha (stop_step holds it)
  r2_above,    // the best candidate's adjusted R2 is above the full model's (stop_step)
  no_gain,     // no candidate raises the adjusted R2, or none adds a column
  untestable,  // the best candidate leaves no residual degrees of freedom (stop_step)
  cancelled,   // interrupted through the options' cancel flag
  no_memory,   // a test's arrays did not fit in memory
};

struct selection_result {
  std::vector<selection_step> steps;  // the terms added, in order
  selection_stop stop = selection_stop::all_terms;
  selection_step stop_step;           // the candidate refused, when there is one
  bool has_stop_step = false;
  double full_r2 = 0, full_r2_adjusted = 0;  // all the terms of X
  // The engine's columns (0..m-1) of the terms selected, every one, increasing: the
  // analysis then leaves out those collinear in the table's order.
  std::vector<int> columns;
};

// y (n x p, transformed), x (n x run.m, the engine's columns) and z as given to the
// engine; in: the analysis' settings. tests: permutations, threads, the CCA weights,
// cancel and the seed of the first step; the other fields are set here.
selection_result select_forward(const batch_run& run, const ordination_input& in, const permtest_options& tests,
                                double alpha);

// The lines said on the screen: one per step, then why the selection stopped.
std::vector<std::string> selection_lines(const batch_run& run, const selection_result& s, double alpha, int lang);
