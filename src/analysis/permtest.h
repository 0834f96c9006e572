// Permutation tests of a canonical analysis (RDA or CCA with explanatory variables):
// the overall test of the constraints, the test of the first canonical axis, and the
// forward tests of every canonical axis in turn with the previous axes as conditions
// (Legendre, Oksanen and ter Braak 2011, Methods in Ecology and Evolution 2: 269-277).
//
// Statistics. Y is the analysed matrix (centred Y for RDA, Q-bar for CCA), X the q kept
// explanatory variables, T the total sum of squares of Y, S the sum of squares of its
// projection on X (weighted by the row weights for CCA), lambda_k the canonical eigenvalues
// in the units of the sums of squares. With df = n - q - 1:
//   overall:   F = (S / q) / ((T - S) / df)
//   first:     F = lambda_1 / ((T - S) / df)
//   axis k:    the first-axis F of the analysis conditioned on the "lc" site scores of axes
//              1..k-1, that is F = lambda_k / ((T - S) / df) for the data; the permuted data
//              are the residuals of Y on those scores, permuted, then the first-axis F of the
//              conditioned analysis is recomputed.
//   term:      F = (S_term / df_term) / ((T - S) / df), S_term what the term adds to the
//              terms before it (sequential) or to all the others (margin).
// Each permutation permutes the rows of Y (RDA); for CCA the rows of the table, so that each
// row keeps its weight p(i+) and X is weighted-centred and weighted again with the permuted
// weights (ter Braak 2022, "Predictor versus response permutation for significance testing
// in weighted regression and redundancy analysis"). With fixed_weights the CCA instead
// permutes the rows of Q-bar and regresses them on the weighted X of the data, whose weights
// stay where they are: the form of vegan 2.5-1 to 2.6-4, biased under the null hypothesis
// when the row weights are unequal, kept to compare with published results. The observed
// statistics are the same bits in both forms.
// p = (1 + #{permuted F >= observed F}) / (N + 1); a permuted F that equals the
// observed one to within 1.49e-8 times it counts as greater or equal (ties that rounding
// splits).
//
// Permutation k of the seed is the one of analysis/random.h, so the results are the same for
// every number of threads and on every machine. The work per permutation uses what does not
// change: the basis of the canonical axes in X, the weighted design and the data are set
// once; an RDA overall test works on the n x n cross-products of X and Y, O(n^2) a
// permutation.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/ordinate.h"

struct permtest_options {
  int permutations = 999;   // N
  std::uint64_t seed = 1;
  // The permutations on at most this many threads, 0: the kernels' number (the cores the
  // process may use). They run on the kernels' pool, so set_kernel_threads bounds them
  // too; the kernels' own products (the n x n cross-products of an RDA overall test) take
  // the kernels' number.
  int threads = 0;
  bool overall = true;      // the overall test
  bool first = true;        // the test of the first axis
  bool by_axis = false;     // the forward test of every canonical axis
  int max_axes = -1;        // by axis: test at most this many axes; -1 all
  // CCA: permute the rows of Q-bar against the weighted X of the data, the weights held
  // fixed, instead of moving each row's weight with it. No effect on an RDA.
  bool fixed_weights = false;
  // Tests by term, after the overall ones: each term after the terms before it
  // (sequential), or with margin after all the others, F = (S_term / df_term) /
  // ((T - S) / (n - q - 1)) with the residual of the whole model, permuting the rows of
  // the data as the overall test does (not the residuals on the term's conditions: so
  // vegan permutes for its tests by term and by margin). terms[v - 1] is the term of the
  // explanatory variable v (a factor's dummies share one); terms are tested in increasing
  // order of their numbers, those whose variables were all left out not at all. Empty:
  // each variable is a term.
  bool by_term = false;
  bool margin = false;
  std::vector<int> terms;
  // By margin: columns of X left out before the analysis as combinations of the columns
  // before them (n x collinear_terms.size(), leading dimension n), with the term of each.
  // Each goes back into the conditions of the other terms' tests, the model without the
  // term tested, where it may no longer be a combination of the rest (a factor level
  // whose sites are another factor's level, without that factor); the term then adds
  // what it adds to all of the others, with the degrees of freedom of the difference in
  // rank. Null: the kept columns alone.
  const double* collinear_x = nullptr;
  std::vector<int> collinear_terms;
  // Called from the calling thread only, with the number of permutations done so far
  // (of options.permutations), now and then and once at the end.
  std::function<void(long done, long total)> progress;
  // When set (by any thread), the work stops soon; the result is then marked cancelled.
  const std::atomic<bool>* cancel = nullptr;
};

struct permutation_test {
  std::string name;       // "overall", "first", "axis", "term" or "margin"
  int term = -1;          // by term: the term's number in permtest_options::terms
  int axis = 0;           // 0 for the overall test, 1 for the first axis, k for axis k
  int df = 0;             // q for the overall test, 1 for an axis
  int df_residual = 0;    // n - q - 1
  double inertia = 0;     // S, or lambda_k, in the units of the eigenvalues (variance for RDA)
  double residual_inertia = 0;  // T - S, same units
  double f = 0;           // observed pseudo-F
  int permutations = 0;   // N (0 when cancelled)
  int greater_equal = 0;  // permuted F >= observed F
  double p = 0;           // (1 + greater_equal) / (N + 1); NaN when cancelled
  std::uint64_t seed = 0;
  std::vector<double> permuted_f;  // F of permutation k at k - 1
};

enum class permtest_status {
  done,
  cancelled,       // stopped through options.cancel: observed statistics only
  no_constraints,  // no explanatory variable kept
  no_residual,     // n - q - 1 < 1: no residual degrees of freedom
  singular,        // the kept explanatory variables are collinear (weighted by the rows)
  no_convergence,  // an eigenanalysis (of the data or of a permutation) did not converge
  out_of_memory,   // the arrays of the tests (N x the statistics for the permuted values) did not fit
};

struct permtest_result {
  permtest_status status = permtest_status::done;
  int n = 0, q = 0;         // objects; explanatory variables kept
  int rank = 0;             // canonical axes (positive eigenvalues) found
  double total = 0;         // T in the units of the eigenvalues
  std::vector<permutation_test> tests;  // overall, first, axis 1.., in that order
  std::vector<permutation_test> term_tests;  // by term, in the order of the terms
  // By margin: the terms not tested, as they add nothing to all the others (0 degrees of
  // freedom: a column of the term is another term's column again), in the terms' order.
  std::vector<int> terms_without_df;
};

// A partial analysis (input.c > 0) has its overall test and its tests by term, under the
// reduced model: the residuals of Y on the covariables are permuted (result.qbar),
// F = (S / q) / ((T - S) / (n - q - c - 1)) with T the inertia left after the covariables,
// and each permuted S is that of X after the covariables, the residual that of the whole
// model. By term, S is what the term adds to the covariables and the terms before it (or
// all the others), for the same permuted residuals; the residual is that of the whole
// model, with n - q - c - 1 degrees of freedom. Its first-axis test and its tests by axis
// permute, for axis k, the residuals of Y on the covariables and the "lc" scores of axes
// 1..k-1; lambda is the largest eigenvalue of their fit on X after both, the residual that
// of the whole model.
//
// The tests of the analysis `result` of `input` (RDA or CCA, m > 0), from
// result.qbar, result.xstd, result.rowweight and result.left_out; result must not be
// refused. The variables in result.left_out are not used.
permtest_result permtest(const ordination_input& input, const ordination_result& result,
                         const permtest_options& options);
