// Preparation of Y and X for a canonical correspondence analysis (a CA when m = 0).
#pragma once

// transcca: turns y into relative frequencies, computes the row and column weights,
// Q-bar and the total inertia, standardises x with the row weights (weighted mean
// 0, weighted variance 1), stops on an explanatory variable of zero variance, and
// prints Q-bar and X at print levels 1 and 4.
//   qbar [out]      qbar(i, j) = (p(i, j) - p(i+) p(+j)) / sqrt(p(i+) p(+j))
//   rowsum [out]    raw row sums;  rowweight [out] p(i+);  colweight [out] p(+j)
//   colsum, colsumsq, colmean, colsd [scratch]  at least m values
void transcca(const int& n, const int& p, const int& m, const int& mdim, double* y, double* qbar,
              double* x, double* rowsum, double* rowweight, double* colweight,
              double& grandtotal, double& total, double* colsum, double* colsumsq,
              double* colmean, double* colsd, const int& printlevel, const int& lang,
              const int& iout);

// The main program's completion: square roots of the weights and their reciprocals,
// then the total inertia line.
void complete_cca(const int& n, const int& p, const double* rowweight, double* sqrtrowweight,
                  double* invsqrtrowweight, const double* colweight, double* sqrtcolweight,
                  double* invsqrtcolweight, const double& total, const int& lang,
                  const int& iout);
