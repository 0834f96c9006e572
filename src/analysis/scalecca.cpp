// The CCA and CA scores: species scores, site scores and the site scores that are
// linear combinations of the explanatory variables, under either scaling.
#include "analysis/scalecca.h"

#include "kernels/matrix.h"
#include "kernels/produit.h"

void scalecca(const int& n, const int& p, scaling_type scaling, axis_kind kind, const int& naxes,
              const double* qbar, const int& ldqbar, const double* a, const int& lda,
              const double* invsqrtrowweight, const double* invsqrtcolweight,
              const double* sqrtval, const double* u, const int& ldu, double* uhat,
              const int& lduhat, double* ul, const int& ldul, double* species,
              const int& ldspecies, double* sites, const int& ldsites, double* z,
              const int& ldz) {
  cmat U{u, ldu};
  mat UL{ul, ldul}, Uhat{uhat, lduhat}, V{species, ldspecies}, S{sites, ldsites}, Z{z, ldz};

  // ul = U Lambda^(-1/2); uhat = qbar ul, from Q-bar in both kinds.
  for (int k = 1; k <= p; ++k)
    for (int j = 1; j <= naxes; ++j) UL(k, j) = U(k, j) / sqrtval[j - 1];
  produit(qbar, ldqbar, ul, ldul, uhat, lduhat, n, p, naxes);

  // Species scores V; site scores V-hat of the canonical analysis.
  for (int k = 1; k <= p; ++k)
    for (int j = 1; j <= naxes; ++j) V(k, j) = invsqrtcolweight[k - 1] * U(k, j);
  if (kind == axis_kind::canonical)
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= naxes; ++j) S(i, j) = invsqrtrowweight[i - 1] * Uhat(i, j);

  if (scaling == scaling_type::sites) {
    if (kind == axis_kind::canonical)
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= naxes; ++j) S(i, j) = S(i, j) * sqrtval[j - 1];
    produit(a, lda, u, ldu, z, ldz, n, p, naxes);
  } else {
    for (int k = 1; k <= p; ++k)
      for (int j = 1; j <= naxes; ++j) V(k, j) = V(k, j) * sqrtval[j - 1];
    produit(a, lda, ul, ldul, z, ldz, n, p, naxes);
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= naxes; ++j) Z(i, j) = Z(i, j) * invsqrtrowweight[i - 1];
}
