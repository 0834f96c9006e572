// Preparation of Y and X for a redundancy analysis (a PCA when m = 0).
#pragma once

// transrda: centres every column of y on its mean, sets total to the sum of squares
// of the centred values, standardises every column of x (mean 0, standard deviation
// 1 with divisor n - 1), stops on an explanatory variable of zero variance, and
// prints both matrices at print levels 1 and 4.
//   colsum, colsumsq, colmean, colsd [scratch]  at least max(p, m) values
void transrda(const int& n, const int& p, const int& m, const int& mdim, double* y, double* x,
              double& total, double* colsum, double* colsumsq, double* colmean, double* colsd,
              const int& printlevel, const int& lang, const int& iout);

// The main program's completion of the preparation: the total line, total divided
// by n - 1 (the total variance), row weights and their square roots set to 1, and
// qbar filled from the centred y.
void complete_rda(const int& n, const int& p, const int& mdim, const double* y, double* qbar,
                  double& total, double* rowweight, double* sqrtrowweight, const int& lang,
                  const int& iout);
