// Preparation of Y and X for a canonical correspondence analysis (a CA when m = 0).
#pragma once

#include "analysis/fault.h"

// transcca: refuses a table that cannot be weighted (check_contingency_table), turns y
// into relative frequencies, computes the row and column weights, Q-bar and the total
// inertia, and standardises x with the row weights (weighted mean 0, weighted variance
// 1). Refuses sums that overflowed and an explanatory variable that cannot be
// standardised.
//   y [in,out]      n x p, leading dimension ldy;  x [in,out]  n x m, leading dimension ldx
//   qbar [out]      n x p, leading dimension ldqbar:
//                   qbar(i, j) = (p(i, j) - p(i+) p(+j)) / sqrt(p(i+) p(+j))
//   rowsum [out]    raw row sums;  rowweight [out] p(i+);  colweight [out] p(+j)
//   colsum, colsumsq, colmean, colsd [scratch]  at least m values
fault transcca(const int& n, const int& p, const int& m, double* y, const int& ldy, double* qbar,
               const int& ldqbar, double* x, const int& ldx, double* rowsum, double* rowweight,
               double* colweight, double& grandtotal, double& total, double* colsum,
               double* colsumsq, double* colmean, double* colsd);

// The completion of the preparation: square roots of the weights and their reciprocals.
void complete_cca(const int& n, const int& p, const double* rowweight, double* sqrtrowweight,
                  double* invsqrtrowweight, const double* colweight, double* sqrtcolweight,
                  double* invsqrtcolweight);
