// The CCA and CA score report: species scores, site scores and the site scores
// that are linear combinations of the explanatory variables, under either scaling.
#include "analysis/scalecca.h"

#include "textio/channels.h"
#include "textio/texts.h"
#include "kernels/matrix.h"
#include "kernels/produit.h"

namespace {

const bilingual u_heading{"Vecteurs propres normalises (U)", "Normalized eigenvectors (U)"};
const bilingual uhat_heading{"Vecteurs propres normalises (U^)", "Normalized eigenvectors (U^)"};
const bilingual scaling1{"Cadrage = 1: sites au centroide des especes",
                         "Scaling = 1: sites at centroids of species"};
const bilingual species1{"Colonnes (especes, matrice V)", "Species scores (matrice V)"};
const bilingual sites1{"Lignes (sites, matrice F)", "Site scores (matrice F)"};
const bilingual scaling2{"Cadrage = 2: especes au centroide des sites",
                         "Scaling = 2: species at centroids of sites"};
const bilingual species2{"Colonnes (especes, matrice F^)", "Species scores (matrice F^)"};
const bilingual sites2{"Lignes (sites, matrice V^)", "Site scores (matrice V^)"};
const bilingual z_heading{"Lignes / comb. lin. var. env. (sites, matrice Z)",
                          "Site scores/ linear comb. envir. var. (matrice Z)"};

}  // namespace

void scalecca(const int& n, const int& p, const int& mdim, const int& lang, const int& scaling,
              const int& kind, const int& naxes, const double* qbar, const double* a,
              const double* invsqrtrowweight, const double* invsqrtcolweight,
              const double* sqrtval, const double* u, double* uhat, double* ul, double* species,
              double* sites, double* z, const int& printlevel, const int& iout) {
  cmat U{u, mdim};
  mat UL{ul, mdim}, Uhat{uhat, mdim}, V{species, mdim}, S{sites, mdim}, Z{z, mdim};

  // ul = U Lambda^(-1/2); uhat = qbar ul, from Q-bar in both kinds.
  for (int k = 1; k <= p; ++k)
    for (int j = 1; j <= naxes; ++j) UL(k, j) = U(k, j) / sqrtval[j - 1];
  produit(qbar, ul, uhat, n, p, naxes, mdim);

  if (printlevel >= 3) {
    matrix_block(iout, pick(u_heading, lang), u, p, naxes, mdim);
    matrix_block(iout, pick(uhat_heading, lang), uhat, n, naxes, mdim);
  }

  // Species scores V; site scores V-hat of the canonical analysis.
  for (int k = 1; k <= p; ++k)
    for (int j = 1; j <= naxes; ++j) V(k, j) = invsqrtcolweight[k - 1] * U(k, j);
  if (kind == 1)
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= naxes; ++j) S(i, j) = invsqrtrowweight[i - 1] * Uhat(i, j);

  if (scaling == 1) {
    text_line(iout, {pick(scaling1, lang)});
    empty_line(iout);
    if (kind == 1)
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= naxes; ++j) S(i, j) = S(i, j) * sqrtval[j - 1];
    produit(a, u, z, n, p, naxes, mdim);
  } else {
    text_line(iout, {pick(scaling2, lang)});
    empty_line(iout);
    for (int k = 1; k <= p; ++k)
      for (int j = 1; j <= naxes; ++j) V(k, j) = V(k, j) * sqrtval[j - 1];
    produit(a, ul, z, n, p, naxes, mdim);
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= naxes; ++j) Z(i, j) = Z(i, j) * invsqrtrowweight[i - 1];

  const bilingual& site_title = scaling == 1 ? sites1 : sites2;
  matrix_block(iout, pick(scaling == 1 ? species1 : species2, lang), species, p, naxes, mdim);
  if (kind == 1) matrix_block(iout, pick(site_title, lang), sites, n, naxes, mdim);
  matrix_block(iout, pick(kind == 1 ? z_heading : site_title, lang), z, n, naxes, mdim);
}
