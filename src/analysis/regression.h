// Weighted regression of the prepared matrix qbar on the standardised X.
#pragma once

#include <functional>
#include <vector>

#include "analysis/fault.h"
#include "analysis/workspace.h"

// With m > 0: yhat = D^(1/2) X (X'DX)^-1 X' D^(1/2) Q (the fitted values), yres = Q - yhat,
// z = B = (X'DX)^-1 X' D^(1/2) Q, inverse = (X'DX)^-1, f = X', where Q is qbar and D the
// diagonal of the row weights; the inversion pauses on a (nearly) singular matrix.
// With m = 0: yres is a copy of qbar.
void regression(const int& n, const int& p, const int& m, workspace& w);

// The same, except that a (nearly) singular X'DX does not pause: returns false, with
// collinear[k - 1] = 1 for each explanatory variable k that is a linear combination of
// the others (those not yet pivoted at the first pivot under the threshold) and 0 for
// the others, and nothing after the inversion computed. Returns true, with exactly the
// figures of regression, when X'DX could be inverted.
bool regression_try(const int& n, const int& p, const int& m, workspace& w, int* collinear);

// Removes from the n x m matrix x the columns k with drop[k - 1] != 0, keeping the others
// in their order; returns the number of columns left.
int drop_columns(const int& n, const int& m, const int& ld, double* x, const int* drop);

// The regression on the explanatory variables that are not linear combinations of the
// others: each time X'DX is found singular, collinear(numbers) is told the numbers (from
// 1, in the original X) of the variables found collinear; when it returns true they are
// removed from x and the regression is tried again, when false the step ends with a
// singular_matrix fault. left_out receives every number removed, in increasing order,
// and kept the number of variables kept (m when none is collinear, and then every figure
// is that of regression).
// An X'DX that cannot be inverted with no variable to blame goes, through_policy, into
// the inversion's pause as in regression; as_faults, it is refused (singular_matrix)
// where the inversion would pause, and so is an X'DX holding a value that is not finite.
// With finite X'DX (a standardised X) no value that is not a number arises in the
// inversion, so as_faults never reaches the run policy.
fault regression_leaving_out(const int& n, const int& p, const int& m, workspace& w,
                             std::vector<int>& left_out, int& kept,
                             const std::function<bool(const std::vector<int>&)>& collinear,
                             kernel_failures how);

