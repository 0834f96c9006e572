// Y as a contingency table for CCA and CA: relative frequencies, row and column
// weights, Q-bar and the total inertia; X standardised with the row weights.
#include "analysis/transcca.h"

#include <cmath>

#include "analysis/datachecks.h"
#include "analysis/standardize.h"
#include "kernels/matrix.h"

namespace {

fault overflow(overflow_kind what) {
  fault f{fault_kind::not_finite};
  f.what = what;
  return f;
}

}  // namespace

fault transcca(const int& n, const int& p, const int& m, double* y, const int& ldy, double* qbar,
               const int& ldqbar, double* x, const int& ldx, double* rowsum, double* rowweight,
               double* colweight, double& grandtotal, double& total, double* colsum,
               double* colsumsq, double* colmean, double* colsd) {
  mat Y{y, ldy}, Q{qbar, ldqbar}, X{x, ldx};
  vec fi{rowsum}, pi{rowweight}, pj{colweight};
  vec sum{colsum}, sumsq{colsumsq}, mean{colmean}, sd{colsd};

  const fault table = check_contingency_table(n, p, ldy, y);
  if (table) return table;

  // Row sums, column sums (held in colweight for now) and the grand total.
  for (int i = 1; i <= n; ++i) fi(i) = 0;
  for (int j = 1; j <= p; ++j) pj(j) = 0;
  grandtotal = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= p; ++j) {
      fi(i) = fi(i) + Y(i, j);
      pj(j) = pj(j) + Y(i, j);
    }
  for (int j = 1; j <= p; ++j) grandtotal = grandtotal + pj(j);
  for (int i = 1; i <= n; ++i)
    if (!std::isfinite(fi(i))) {
      fault f = overflow(overflow_kind::table_sum);
      f.object = i;
      return f;
    }
  if (!std::isfinite(grandtotal)) return overflow(overflow_kind::table_sum);

  // Weights and relative frequencies.
  for (int j = 1; j <= p; ++j) pj(j) = pj(j) / grandtotal;
  for (int i = 1; i <= n; ++i) pi(i) = fi(i) / grandtotal;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= p; ++j) Y(i, j) = Y(i, j) / grandtotal;

  // Q-bar and its sum of squares, the total inertia.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= p; ++j) {
      const double s = std::sqrt(pi(i) * pj(j));
      Q(i, j) = (Y(i, j) - pi(i) * pj(j)) / s;
    }
  total = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= p; ++j) total = total + Q(i, j) * Q(i, j);
  if (!std::isfinite(total)) return overflow(overflow_kind::total_cca);

  // Weighted means and standard deviations of X, the raw row sums as weights
  // (divisor: the sum of the weights p(i+), which is 1).
  for (int k = 1; k <= m; ++k) {
    sum(k) = 0;
    sumsq(k) = 0;
  }
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= m; ++k) {
      sum(k) = sum(k) + fi(i) * X(i, k);
      sumsq(k) = sumsq(k) + fi(i) * X(i, k) * X(i, k);
    }
  for (int k = 1; k <= m; ++k) {
    mean(k) = sum(k) / grandtotal;
    sd(k) = std::sqrt((sumsq(k) - sum(k) * sum(k) / grandtotal) / grandtotal);
  }
  return standardize_x(n, m, ldx, x, colsum, colsumsq, colmean, colsd);
}

void complete_cca(const int& n, const int& p, const double* rowweight, double* sqrtrowweight,
                  double* invsqrtrowweight, const double* colweight, double* sqrtcolweight,
                  double* invsqrtcolweight) {
  for (int i = 0; i < n; ++i) {
    sqrtrowweight[i] = std::sqrt(rowweight[i]);
    invsqrtrowweight[i] = 1 / sqrtrowweight[i];
  }
  for (int j = 0; j < p; ++j) {
    sqrtcolweight[j] = std::sqrt(colweight[j]);
    invsqrtcolweight[j] = 1 / sqrtcolweight[j];
  }
}
