#include "analysis/standardize.h"

#include "textio/channels.h"
#include "textio/texts.h"
#include "kernels/matrix.h"
#include "analysis/datachecks.h"

namespace {

const bilingual standardized_x{"Matrice X centree reduite", "Standardized X matrix"};

}  // namespace

void standardize_x(const int& n, const int& m, const int& mdim, double* x, const double* colmean,
                   const double* colsd, const int& lang, const int& iout) {
  check_variances(n, m, mdim, x, colsd, lang, iout);
  mat X{x, mdim};
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= m; ++k) X(i, k) = (X(i, k) - colmean[k - 1]) / colsd[k - 1];
}

void print_standardized_x(const int& n, const int& m, const int& mdim, const double* x,
                          const int& lang, const int& iout) {
  if (m != 0) matrix_block(iout, pick(standardized_x, lang), x, n, m, mdim);
}
