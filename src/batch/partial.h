// R2 of a partial analysis, Y ~ X + Condition(Z), as vegan's RsquareAdj gives it: R2 is the
// constrained inertia over the total, the covariables' share included in the total; the
// adjusted R2 is the adjusted R2 of X and Z together less that of Z alone. For RDA both are
// Ezekiel's, with q + c and c variables. For CCA both come from permutations, the same ones
// for the two models: each is 1 - (1 - R2) / (1 - mean R2*), with R2* = F k / (F k + df)
// from the permuted F of the overall test of the model (X and Z as its k constraints, no
// covariables), N permutations of the run's seed: those of the tests, or 999.
#pragma once

#include "analysis/ordinate.h"
#include "batch/run.h"

// run.r2, run.r2_adjusted (NaN when the adjustment cannot be had), run.r2_permutations
// (CCA) and run.has_r2, from run.result and the engine's input `in` of the analysis.
void partial_r_squared(batch_run& run, const ordination_input& in);
