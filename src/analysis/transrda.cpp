// Centring of Y and standardisation of X for RDA and PCA. Sums run over objects
// outside and variables inside, each started at 0, so that every figure is
// reproduced to the last bit.
#include "analysis/transrda.h"

#include <cmath>

#include "textio/channels.h"
#include "textio/texts.h"
#include "kernels/matrix.h"
#include "analysis/standardize.h"

namespace {

const bilingual centred_y{"Matrice Y centree", "Centred matrix Y"};
const bilingual total_inertia{" Inertie totale =", " Total inertia ="};
const bilingual total_variance{"   Variance totale =", "   Total variance ="};

}  // namespace

void transrda(const int& n, const int& p, const int& m, const int& mdim, double* y, double* x,
              double& total, double* colsum, double* colsumsq, double* colmean, double* colsd,
              const int& printlevel, const int& lang, const int& iout) {
  const double N = n;
  const double N1 = n - 1;
  mat Y{y, mdim}, X{x, mdim};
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
  standardize_x(n, m, mdim, x, colmean, colsd, lang, iout);

  if (printlevel == 1 || printlevel == 4) {
    matrix_block(iout, pick(centred_y, lang), y, n, p, mdim);
    print_standardized_x(n, m, mdim, x, lang, iout);
  }
}

void complete_rda(const int& n, const int& p, const int& mdim, const double* y, double* qbar,
                  double& total, double* rowweight, double* sqrtrowweight, const int& lang,
                  const int& iout) {
  const double N1 = n - 1;
  fixed_line(iout,
             {lit(pick(total_inertia, lang)), dfield(10, 5), lit(pick(total_variance, lang)),
              dfield(10, 5), nl()},
             {total, total / N1});
  total = total / N1;
  cmat Y{y, mdim};
  mat Q{qbar, mdim};
  for (int i = 1; i <= n; ++i) {
    rowweight[i - 1] = 1;
    sqrtrowweight[i - 1] = 1;
    for (int j = 1; j <= p; ++j) Q(i, j) = Y(i, j);
  }
}
