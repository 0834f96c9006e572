// The RDA and PCA score report: eigenvectors with their sums of squares and lengths,
// object scores with their variances (sums of squares over n - 1, no mean removed).
#include "analysis/scalerda.h"

#include <cmath>

#include "textio/channels.h"
#include "textio/texts.h"
#include "kernels/matrix.h"
#include "kernels/produit.h"

namespace {

const bilingual scaling1{"Cadrage = 1: preserve les distances entre objets",
                         "Scaling = 1: distance biplot"};
const bilingual scaling2{"Cadrage = 2: preserve les correlations entre descripteurs",
                         "Scaling = 2: correlation biplot"};
const bilingual u_scaling1{"Vecteurs propres normalises (U)", "Normalized eigenvectors (U)"};
const bilingual u_scaling2{"Vecteurs propres (U * Lambda**0.5)", "Eigenvectors (U * Lambda**0.5)"};
const bilingual sums_of_squares{"Sommes de carres", "Sums of squares"};
const bilingual lengths{"Longueurs", "Lengths"};
const bilingual object_scores{"Position des objets (F)", "Object scores (F)"};
const bilingual z_scores{"Positions des objets/comb. lin. var. env. (Z)",
                         "Object scores/linear comb. envir. var. (Z)"};
const char* const variances = "Variances";

// The score matrix (n rows), then its column variances.
void scores_with_variances(const int& n, const int& naxes, const int& mdim, const double* s,
                           double* work, const bilingual& title, int lang, int iout) {
  cmat S{s, mdim};
  vec sq{work};
  matrix_block(iout, pick(title, lang), s, n, naxes, mdim);
  for (int j = 1; j <= naxes; ++j) sq(j) = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= naxes; ++j) sq(j) = sq(j) + S(i, j) * S(i, j);
  text_line(iout, {variances});
  const double N1 = n - 1;
  row_writer row;
  for (int j = 1; j <= naxes; ++j) row.add(sq(j) / N1);
  row.write(iout);
  empty_line(iout);
}

}  // namespace

void scalerda(const int& n, const int& p, const int& mdim, const int& lang, const int& scaling,
              const int& kind, const int& naxes, const double* qbar, const double* a,
              const double* sqrtval, double* u, double* f, double* z, double* work,
              const int& iout) {
  mat U{u, mdim}, F{f, mdim}, Z{z, mdim};
  vec sq{work};

  // Products with the unit-length eigenvectors.
  if (kind == 1) produit(qbar, u, f, n, p, naxes, mdim);
  produit(a, u, z, n, p, naxes, mdim);

  text_line(iout, {pick(scaling == 1 ? scaling1 : scaling2, lang)});
  if (scaling == 2) {
    for (int k = 1; k <= p; ++k)
      for (int j = 1; j <= naxes; ++j) U(k, j) = U(k, j) * sqrtval[j - 1];
    if (kind == 1)
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= naxes; ++j) F(i, j) = F(i, j) / sqrtval[j - 1];
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= naxes; ++j) Z(i, j) = Z(i, j) / sqrtval[j - 1];
  }
  empty_line(iout);

  matrix_block(iout, pick(scaling == 1 ? u_scaling1 : u_scaling2, lang), u, p, naxes, mdim);

  for (int j = 1; j <= naxes; ++j) sq(j) = 0;
  for (int k = 1; k <= p; ++k)
    for (int j = 1; j <= naxes; ++j) sq(j) = sq(j) + U(k, j) * U(k, j);
  text_line(iout, {pick(sums_of_squares, lang)});
  print_matrix(iout, work, 1, naxes, 1);
  text_line(iout, {pick(lengths, lang)});
  row_writer row;
  for (int j = 1; j <= naxes; ++j) row.add(std::sqrt(sq(j)));
  row.write(iout);
  empty_line(iout);

  if (kind == 1) scores_with_variances(n, naxes, mdim, f, work, object_scores, lang, iout);
  scores_with_variances(n, naxes, mdim, z, work, kind == 1 ? z_scores : object_scores, lang,
                        iout);
}
