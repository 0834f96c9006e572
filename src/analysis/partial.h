// Covariables: the analysed matrix and the explanatory variables freed of Z before the
// regression, as in a partial RDA or CCA (Y ~ X + Condition(Z)).
#pragma once

#include "analysis/fault.h"

// With w the n row weights (all 1 for RDA), Zc = Z less its w-mean and Zw = W^(1/2) Zc:
//   qbar <- qbar - Zw (Zw' Zw)^-1 Zw' qbar     (qbar: centred Y, or Q-bar, already weighted)
//   x    <- x - Zc (Zc' W Zc)^-1 Zc' W x        (x: the explanatory variables, unweighted)
// and conditional_ss = the sum of squares of Zw (Zw' Zw)^-1 Zw' qbar (the inertia of the
// conditions in the units of sums of squares). z is n x c (leading dimension ldz), qbar
// n x p (ldq), x n x m (ldx). Every sum runs in a fixed order, so the results are the same
// bits on every run. Fault singular_matrix when Zc' W Zc cannot be factored (a covariable
// constant or a combination of the others).
fault partial_out(int n, int p, int m, int c, const double* z, int ldz, const double* w, double* qbar, int ldq,
                  double* x, int ldx, double& conditional_ss);
