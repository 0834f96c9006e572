/*
 * Centres and scales x in place with the column means and deviations supplied by the caller,
 * dividing only after check_variances has found nothing to refuse.
 */
#include "analysis/standardize.h"

#include "analysis/datachecks.h"
#include "kernels/matrix.h"

fault standardize_x(const int& n, const int& m, const int& ld, double* x, const double* colsum,
                    const double* colsumsq, const double* colmean, const double* colsd) {
  const fault f = check_variances(n, m, ld, x, colsum, colsumsq, colsd);
  if (f) return f;
  mat X{x, ld};
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= m; ++k) X(i, k) = (X(i, k) - colmean[k - 1]) / colsd[k - 1];
  return {};
}
