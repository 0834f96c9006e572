// The permutation tests of canordo-batch's run, the forward selection that runs them
// term by term, and the threads they may use.
#pragma once

#include <string>
#include <vector>

#include "analysis/ordinate.h"
#include "analysis/permtest.h"
#include "batch/run.h"
#include "batch/selection.h"

// The permutation tests of the canonical analysis, with a progress bar on standard error
// when it is a terminal. They run before any output is written, so an interrupt stops
// them and ends the run with nothing written.
void run_tests(batch_run& run, const ordination_input& in);

// --select forward: the terms selected (said on the screen), then X narrowed to their
// columns for the analysis and its tests, those collinear in the table's order left out;
// none selected, an unconstrained analysis.
void select_terms(batch_run& run, ordination_input& in, std::vector<double>& x, selection_result& s);

// One line per test: F to five digits, p to the digits that N + 1 permutations give it.
std::string test_line(const batch_run& run, const permutation_test& t);

// Thread creation can fail (a limit on the processes of the user): the threads a run
// may hold at once besides its own, 2 (n - 1) (the kernels' pool stays while the tests
// start theirs), are started once and stopped; when they cannot all be started, the run
// goes on with one thread, which starts none, saying so. Never more than the processor
// has cores: the results are the same bits with any number, and more would only wait.
int usable_threads(int wanted);
