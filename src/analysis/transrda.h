// Preparation of Y and X for a redundancy analysis (a PCA when m = 0).
#pragma once

#include "analysis/fault.h"

// transrda: centres every column of y on its mean, sets total to the sum of squares
// of the centred values, standardises every column of x (mean 0, standard deviation
// 1 with divisor n - 1). Refuses a total that overflowed and an explanatory variable
// that cannot be standardised.
//   y [in,out]  n x p, leading dimension ldy
//   x [in,out]  n x m, leading dimension ldx
//   colsum, colsumsq, colmean, colsd [scratch]  at least max(p, m) values
fault transrda(const int& n, const int& p, const int& m, double* y, const int& ldy, double* x,
               const int& ldx, double& total, double* colsum, double* colsumsq, double* colmean,
               double* colsd);

// The completion of the preparation: total_ss keeps the sum of squares, total becomes
// it divided by n - 1 (the total variance), row weights and their square roots are set
// to 1, and qbar (n x p, leading dimension ldqbar) is filled from the centred y.
void complete_rda(const int& n, const int& p, const double* y, const int& ldy, double* qbar,
                  const int& ldqbar, double& total, double& total_ss, double* rowweight,
                  double* sqrtrowweight);
