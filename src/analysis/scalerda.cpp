// The RDA and PCA scores: eigenvectors under the scaling with their sums of squares
// and lengths, object scores with their variances (sums of squares over n - 1, no mean
// removed).
#include "analysis/scalerda.h"

#include <cmath>

#include "kernels/matrix.h"
#include "kernels/produit.h"

namespace {

// The column sums of squares of the n x naxes scores s, over n - 1.
void variances(const int& n, const int& naxes, const int& ld, const double* s, double* out) {
  cmat S{s, ld};
  vec sq{out};
  for (int j = 1; j <= naxes; ++j) sq(j) = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= naxes; ++j) sq(j) = sq(j) + S(i, j) * S(i, j);
  const double N1 = n - 1;
  for (int j = 1; j <= naxes; ++j) sq(j) = sq(j) / N1;
}

}  // namespace

void scalerda(const int& n, const int& p, scaling_type scaling, axis_kind kind, const int& naxes,
              const double* qbar, const int& ldqbar, const double* a, const int& lda,
              const double* sqrtval, double* u, const int& ldu, double* f, const int& ldf,
              double* z, const int& ldz, double* sumsq, double* lengths, double* fvariances,
              double* zvariances) {
  mat U{u, ldu}, F{f, ldf}, Z{z, ldz};
  vec sq{sumsq}, len{lengths};

  // Products with the unit-length eigenvectors.
  if (kind == axis_kind::canonical) produit(qbar, ldqbar, u, ldu, f, ldf, n, p, naxes);
  produit(a, lda, u, ldu, z, ldz, n, p, naxes);

  if (scaling == scaling_type::species) {
    for (int k = 1; k <= p; ++k)
      for (int j = 1; j <= naxes; ++j) U(k, j) = U(k, j) * sqrtval[j - 1];
    if (kind == axis_kind::canonical)
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= naxes; ++j) F(i, j) = F(i, j) / sqrtval[j - 1];
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= naxes; ++j) Z(i, j) = Z(i, j) / sqrtval[j - 1];
  }

  for (int j = 1; j <= naxes; ++j) sq(j) = 0;
  for (int k = 1; k <= p; ++k)
    for (int j = 1; j <= naxes; ++j) sq(j) = sq(j) + U(k, j) * U(k, j);
  for (int j = 1; j <= naxes; ++j) len(j) = std::sqrt(sq(j));

  if (kind == axis_kind::canonical) variances(n, naxes, ldf, f, fvariances);
  variances(n, naxes, ldz, z, zvariances);
}
