// Centring of Y and standardisation of X for RDA and PCA. Sums run over objects
// outside and variables inside, each started at 0, so that every figure is
// reproduced to the last bit.
#include "analysis/transrda.h"

#include <cmath>

#include "analysis/standardize.h"
#include "kernels/matrix.h"

fault transrda(const int& n, const int& p, const int& m, double* y, const int& ldy, double* x,
               const int& ldx, double& total, double* colsum, double* colsumsq, double* colmean,
               double* colsd) {
  const double N = n;
  const double N1 = n - 1;
  mat Y{y, ldy}, X{x, ldx};
  vec sum{colsum}, sumsq{colsumsq}, mean{colmean}, sd{colsd};

  // Column means of Y, then centring.
  for (int j = 1; j <= p; ++j) sum(j) = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= p; ++j) sum(j) = sum(j) + Y(i, j);
  for (int j = 1; j <= p; ++j) mean(j) = sum(j) / N;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= p; ++j) Y(i, j) = Y(i, j) - mean(j);

  // Total sum of squares of the centred Y.
  total = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= p; ++j) total = total + Y(i, j) * Y(i, j);
  if (!std::isfinite(total)) {
    fault f{fault_kind::not_finite};
    f.what = overflow_kind::total_rda;
    return f;
  }

  // Means and standard deviations of X (one-pass formula, divisor n - 1).
  for (int k = 1; k <= m; ++k) {
    sum(k) = 0;
    sumsq(k) = 0;
  }
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= m; ++k) {
      sum(k) = sum(k) + X(i, k);
      sumsq(k) = sumsq(k) + X(i, k) * X(i, k);
    }
  for (int k = 1; k <= m; ++k) {
    mean(k) = sum(k) / N;
    sd(k) = std::sqrt((sumsq(k) - sum(k) * sum(k) / N) / N1);
  }
  return standardize_x(n, m, ldx, x, colsum, colsumsq, colmean, colsd);
}

void complete_rda(const int& n, const int& p, const double* y, const int& ldy, double* qbar,
                  const int& ldqbar, double& total, double& total_ss, double* rowweight,
                  double* sqrtrowweight) {
  const double N1 = n - 1;
  total_ss = total;
  total = total / N1;
  cmat Y{y, ldy};
  mat Q{qbar, ldqbar};
  for (int i = 1; i <= n; ++i) {
    rowweight[i - 1] = 1;
    sqrtrowweight[i - 1] = 1;
    for (int j = 1; j <= p; ++j) Q(i, j) = Y(i, j);
  }
}
