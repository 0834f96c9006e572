// biplot: the biplot scores of the explanatory variables, the correlation of each
// column of X with each axis of site scores that are linear combinations of X
// (weighted by the row weights: all 1 for RDA, p(i+) for CCA).
//   r(k, j) = sum_i w(i) (x(i,k) - xbar(k)) (z(i,j) - zbar(j))
//             / sqrt(sum_i w(i) (x(i,k) - xbar(k))^2 * sum_i w(i) (z(i,j) - zbar(j))^2)
// with the weighted means xbar, zbar. Correlations do not change with the scaling of
// either argument, so x may be the standardised X and z the scores of either scaling.
//   x          [in]  n x m, leading dimension ldx
//   rowweight  [in]  n weights
//   z          [in]  n x naxes, leading dimension ldz
//   bp         [out] m x naxes, leading dimension ldbp
#pragma once

void biplot(const int& n, const int& m, const int& naxes, const double* x, const int& ldx,
            const double* rowweight, const double* z, const int& ldz, double* bp, const int& ldbp);
