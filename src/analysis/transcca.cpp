// Y as a contingency table for CCA and CA: relative frequencies, row and column
// weights, Q-bar and the total inertia; X standardised with the row weights.
#include "analysis/transcca.h"

#include <cmath>

#include "textio/channels.h"
#include "textio/texts.h"
#include "kernels/matrix.h"
#include "analysis/datachecks.h"
#include "analysis/standardize.h"

namespace {

const bilingual qbar_heading{"Matrice Y transformee (Q-bar)", "Transformed Y matrix (Q-bar)"};
const bilingual total_inertia{" Inertie totale (variance totale de l'AC) =",
                              " Total inertia (total CA variance) ="};

}  // namespace

void transcca(const int& n, const int& p, const int& m, const int& mdim, double* y, double* qbar,
              double* x, double* rowsum, double* rowweight, double* colweight,
              double& grandtotal, double& total, double* colsum, double* colsumsq,
              double* colmean, double* colsd, const int& printlevel, const int& lang,
              const int& iout) {
  mat Y{y, mdim}, Q{qbar, mdim}, X{x, mdim};
  vec fi{rowsum}, pi{rowweight}, pj{colweight};
  vec sum{colsum}, sumsq{colsumsq}, mean{colmean}, sd{colsd};

  check_contingency_table(n, p, mdim, y, lang, iout);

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
  standardize_x(n, m, mdim, x, colmean, colsd, lang, iout);

  if (printlevel == 1 || printlevel == 4) {
    empty_line(iout);
    matrix_block(iout, pick(qbar_heading, lang), qbar, n, p, mdim);
    print_standardized_x(n, m, mdim, x, lang, iout);
  }
}

void complete_cca(const int& n, const int& p, const double* rowweight, double* sqrtrowweight,
                  double* invsqrtrowweight, const double* colweight, double* sqrtcolweight,
                  double* invsqrtcolweight, const double& total, const int& lang,
                  const int& iout) {
  for (int i = 0; i < n; ++i) {
    sqrtrowweight[i] = std::sqrt(rowweight[i]);
    invsqrtrowweight[i] = 1 / sqrtrowweight[i];
  }
  for (int j = 0; j < p; ++j) {
    sqrtcolweight[j] = std::sqrt(colweight[j]);
    invsqrtcolweight[j] = 1 / sqrtcolweight[j];
  }
  fixed_line(iout, {lit(pick(total_inertia, lang)), dfield(10, 5), nl()}, {total});
}
