#pragma once

#include "analysis/settings.h"
// scalerda: scores of an RDA or PCA axis set, and the check values of their report.
//   kind 1 (canonical): F = qbar U and Z = A U, with A = yhat
//   kind 2 (residual or PCA): Z = A U, with A = yres
//   scaling 1: U as it is; scaling 2: U Lambda^(1/2), F and Z times Lambda^(-1/2)
//   qbar, a [in]  n x p, leading dimensions ldqbar and lda
//   u [in,out]  p x naxes, leading dimension ldu, rescaled in place under scaling 2
//   f, z [out]  n x naxes, leading dimensions ldf and ldz
//   sumsq, lengths [out]  the sums of squares of the columns of u and their roots
//   fvariances, zvariances [out]  the sums of squares of the columns of f (kind 1) and
//              of z over n - 1 (variances with no mean removed)
void scalerda(const int& n, const int& p, scaling_type scaling, axis_kind kind, const int& naxes,
              const double* qbar, const int& ldqbar, const double* a, const int& lda,
              const double* sqrtval, double* u, const int& ldu, double* f, const int& ldf,
              double* z, const int& ldz, double* sumsq, double* lengths, double* fvariances,
              double* zvariances);
