// One run of canordo-batch as its outputs see it: the engine's result with the names
// of the sites, species and explanatory variables, and the analyses in the order they
// were run (canonical first).
#pragma once

#include <string>
#include <vector>

#include "analysis/ordinate.h"
#include "analysis/permtest.h"
#include "batch/options.h"
#include "input/model.h"

struct selection_result;  // batch/selection.h

struct named_analysis {
  std::string name;    // "canonical", "residual" or "unconstrained"
  std::string prefix;  // axis names: RDA, CCA (canonical), PC, CA (the others)
  const axis_set* axes = nullptr;
  // canonical: used variables x naxes, column by column; scaling 1 multiplies axis k by
  // sqrt(lambda_k / total) (RDA) or sqrt(lambda_k) (CCA), as vegan's scores() does.
  std::vector<double> biplot;
  // canonical, with factors: the weighted centroids of the site scores (sites) of each
  // level, named after the factor and the level; a level whose sites are those of an
  // earlier one is given once, under the first name (as vegan gives them).
  std::vector<std::string> centroid_names;
  std::vector<double> centroids;  // centroid_names.size() x naxes, column by column
  std::string axis_name(int j) const { return prefix + std::to_string(j); }  // j from 1
};

struct batch_run {
  batch_options options;
  int n = 0, p = 0;
  int m = 0;  // explanatory variables given to the engine
  std::vector<std::string> sites, species;
  // The explanatory variables as coded (numbers, factors' dummies, and a single-level
  // factor under its own name), in the table's order.
  std::vector<std::string> variables;
  std::vector<int> engine_columns;  // variables given to the engine (indices into variables)
  std::vector<int> used;      // variables the analysis kept, increasing
  std::vector<int> left_out;  // variables left out (constant, single level, or collinear), increasing
  // Of those, the ones left out as combinations of the columns before them in the model
  // analysed (indices into variables), with their columns (n each): the tests by margin
  // put them back in the model without the term tested.
  std::vector<int> collinear;
  std::vector<double> collinear_x;
  std::vector<model_factor> factors;  // the factors of X, for the centroids
  // The factors of the covariables: a level of X's with the sites of one of theirs has no
  // centroid (its sites' scores average 0 once the covariables are taken out).
  std::vector<model_factor> condition_factors;
  std::vector<std::string> omitted;   // sites left out for a missing value (--na omit)
  std::vector<std::string> species_left_out;  // CA / CCA: species absent from every site
  // --condition: the covariables given to the engine (coded, constant and collinear ones
  // left out), n x their number, and their names.
  std::vector<std::string> conditions;
  std::vector<double> z;
  // R2 of the canonical analysis and its adjustment (Ezekiel for RDA; permutations for
  // CCA, with r2_permutations of the tests' generator); NaN when there is none.
  double r2 = 0, r2_adjusted = 0;
  int r2_permutations = 0;
  bool has_r2 = false;
  std::string y_source, x_source;  // the files the tables came from
  ordination_result result;
  std::vector<named_analysis> analyses;
  bool tested = false;  // the permutation tests ran: their results are in `tests`
  permtest_result tests;
  // --select forward: the selection that chose the variables analysed; null without it.
  const selection_result* selection = nullptr;
  // The wall time in seconds of the pass over the permutations that computed each test,
  // in the order of tests.tests and of tests.term_tests (the tests of one pass, the axes
  // of --by axis or the terms, share its time).
  std::vector<double> test_seconds, term_seconds;
};

// The term of each of the engine's variables, for the tests by term: a factor's dummies
// are one term, numbered by the coded column of its first dummy; any other variable is
// its own term, numbered by its coded column. term_name gives the term's name: the
// factor's, or the variable's.
std::vector<int> term_numbers(const batch_run& run);
// Notes the variable (an index into variables) as left out for collinearity, with its
// column of n values, for the tests by margin.
void add_collinear(batch_run& run, int variable, const double* column);
int term_of_variable(const batch_run& run, int variable);  // variable: an index into variables
// A factor of X is in the model analysed: always, except after --select forward, which
// keeps the factors it selected; the centroids are those of the model's factors.
bool factor_in_model(const batch_run& run, const model_factor& f);
bool has_model_factors(const batch_run& run);
std::string term_name(const batch_run& run, int number);

// Fills run.analyses from run.result (after orientation, if any): the names, and the
// biplot scores of the canonical analysis for the variables kept. x: the explanatory
// variables given to the engine (n x run.m); a partial analysis's biplot scores are their
// correlations with the site scores, as vegan's, not those of X freed of the covariables.
void name_analyses(batch_run& run, const std::vector<double>& x);

// One axis counted over the analyses run: canonical axes first, then the others.
struct plotted_axis {
  const named_analysis* analysis = nullptr;
  int j = 0;  // axis within it, from 1
};
// Axis number k (from 1) of the run; analysis null when there is none.
plotted_axis axis_of(const batch_run& run, int k);
// Number of axes over all analyses.
int axis_count(const batch_run& run);

// The sign convention of --orient: every axis of every analysis is turned so that its
// species score of largest magnitude (the first of equal ones) is positive; species,
// site and linear-combination scores of the axis change sign together.
void orient_axes(ordination_result& result, int p, int n);

// --scores vegan for RDA / PCA: site scores (wa, lc and those of the other analysis)
// divided by vegan's constants for the scaling and species scores likewise, with
// c = ((n - 1) total)^(1/4): scaling 1 sites / c, species * c; scaling 2 sites * c /
// sqrt(n - 1), species * sqrt(n - 1) / c. CA / CCA scores are vegan's already.
void to_vegan_scale(ordination_result& result, ordination_method method, scaling_type scaling,
                    int n);

// The sum of the canonical eigenvalues (0 without a canonical analysis).
double canonical_sum(const ordination_result& r);
// Ezekiel's adjustment 1 - (1 - r2) (n - 1) / (n - k - 1) for k variables; NaN without a
// residual degree of freedom.
double ezekiel_adjusted(double r2, int n, int k);

// R2 of the canonical analysis (sum of its eigenvalues over the total) and, for RDA,
// Ezekiel's adjustment 1 - (1 - R2) (n - 1) / (n - q - 1) with q the variables kept.
void rda_r_squared(batch_run& run);
// CCA: the adjustment of Peres-Neto et al. (2006) from the R2 of permuted data, taken
// from the permuted F of the overall test: R2* = F q / (F q + df), adjusted R2 =
// 1 - (1 - R2) / (1 - mean R2*).
// overall null: R2 alone, the adjustment not known (NaN).
void cca_r_squared(batch_run& run, const permutation_test* overall);

// That adjustment of r2 from the permuted F of an overall test; NaN with no permutation or
// no residual degree of freedom.
double permuted_adjusted(double r2, const permutation_test& overall);
// The same for the model of Y on the columns of x (n x their number, no covariables): its
// canonical analysis (base's other settings) and overall test (options); NaN when either
// cannot be had, and *cancelled set (when not null) if the test was cancelled.
double model_permuted_adjusted(double r2, const ordination_input& base, const std::vector<double>& x,
                               const permtest_options& options, bool* cancelled = nullptr);
