// The CCA and CA scores: species scores, site scores and the site scores that are
// linear combinations of the explanatory variables, under either scaling.
#include "analysis/scalecca.h"

#include "kernels/matrix.h"
#include "kernels/produit.h"

void scalecca(const int& n, const int& p, const int& ld, const int& scaling, const int& kind,
              const int& naxes, const double* qbar, const double* a,
              const double* invsqrtrowweight, const double* invsqrtcolweight,
              const double* sqrtval, const double* u, double* uhat, double* ul, double* species,
              double* sites, double* z) {
  cmat U{u, ld};
  mat UL{ul, ld}, Uhat{uhat, ld}, V{species, ld}, S{sites, ld}, Z{z, ld};

  // ul = U Lambda^(-1/2); uhat = qbar ul, from Q-bar in both kinds.
  for (int k = 1; k <= p; ++k)
    for (int j = 1; j <= naxes; ++j) UL(k, j) = U(k, j) / sqrtval[j - 1];
  produit(qbar, ld, ul, ld, uhat, ld, n, p, naxes);

  // Species scores V; site scores V-hat of the canonical analysis.
  for (int k = 1; k <= p; ++k)
    for (int j = 1; j <= naxes; ++j) V(k, j) = invsqrtcolweight[k - 1] * U(k, j);
  if (kind == 1)
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= naxes; ++j) S(i, j) = invsqrtrowweight[i - 1] * Uhat(i, j);

  if (scaling == 1) {
    if (kind == 1)
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= naxes; ++j) S(i, j) = S(i, j) * sqrtval[j - 1];
    produit(a, ld, u, ld, z, ld, n, p, naxes);
  } else {
    for (int k = 1; k <= p; ++k)
      for (int j = 1; j <= naxes; ++j) V(k, j) = V(k, j) * sqrtval[j - 1];
    produit(a, ld, ul, ld, z, ld, n, p, naxes);
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= naxes; ++j) Z(i, j) = Z(i, j) * invsqrtrowweight[i - 1];
}
