// The eigenanalysis of every ordination: decomposition by either method at the size
// of the smaller cross-product, conversion of the eigenvectors to the space of the
// p variables in the wide case (n < p), sort, count, and the eigenvalue report.
#include "analysis/eigen.h"

#include <algorithm>
#include <cmath>

#include "textio/channels.h"
#include "textio/texts.h"
#include "kernels/matrix.h"
#include "kernels/produit.h"
#include "kernels/svd.h"
#include "kernels/tridiag.h"

namespace {

constexpr int screen = 6;

// Thresholds held in single precision, widened to double for the comparisons.
const double negative_limit = double(-0.0001f);  // -9.99999975e-05
const double positive_limit = double(0.000001f);  // 9.99999997e-07

const bilingual canonical_values{" Valeurs propres canoniques", " Canonical eigenvalues"};
const bilingual noncanonical_values{" Valeurs propres non canoniques",
                                    " Non-canonical eigenvalues"};
const bilingual percent_pca{" % de la variance totale de l'ACP", " % of total variance of PCA"};
const bilingual percent_ca{" % de la variance totale de l'AFC", " % of total variance of CA"};
const bilingual cumulative_pca{" % cumulatif de la variance totale de l'ACP",
                               " Cumulative % of total variance of PCA"};
const bilingual cumulative_ca{" % cumulatif de la variance totale de l'AFC",
                              " Cumulative % of total variance of CA"};
const bilingual cumulative_canonical{" % cumulatif de la variance canonique",
                                     " Cumulative % of canonical variance"};
const bilingual sum_canonical{" Somme des valeurs propres canoniques",
                              " Sum of all canonical eigenvalues"};
const bilingual sum_noncanonical{" Somme des valeurs propres non canoniques",
                                 " Sum of non-canonical eigenvalues"};
const bilingual negative_eigenvalue{" La valeur propre", " Eigenvalue"};
const bilingual is_negative{" est negative (", " is negative ("};
const bilingual recompute{") -- Recalculez par la decomposition en valeurs ",
                          ") -- Recompute using singular value decomposition."};
const bilingual recompute_end{"singulieres.", ""};

void heading(int iout, const bilingual& text, int lang) { fixed_line(iout, {nl(), lit(pick(text, lang))}); }

// z = D' (p x n)
void transpose(const int& n, const int& p, cmat D, mat Z) {
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= p; ++j) Z(j, i) = D(i, j);
}

}  // namespace

void eigen(const int& n, const int& p, const int& mdim, const int& lang, const int& eigmethod,
           const int& method, const int& kind, int* order, int& naxes, const double* d,
           const double& total, double* eigval, double* sqrtval, double* u, double* ul,
           double* offdiag, double* z, double* work, const int& iout, double& eigsum) {
  cmat D{d, mdim};
  mat U{u, mdim}, UL{ul, mdim}, Z{z, mdim};
  vec val{eigval}, root{sqrtval}, cum{work};
  ivec ord{order};
  const int nmin = std::min(n, p);
  const bool wide = n < p;

  if (eigmethod == 1) {
    // Cross-product of the smaller size, then Householder reduction and QL.
    transpose(n, p, D, Z);
    if (wide) {
      produit(d, z, u, n, p, n, mdim);  // u = D D'
      tred2(u, n, mdim, eigval, offdiag);
      tqli(eigval, offdiag, n, mdim, u);
      for (int i = 1; i <= n; ++i) {
        if (val(i) < 0) {
          if (val(i) < negative_limit) {
            fixed_line(screen,
                       {nl(), lit(pick(negative_eigenvalue, lang)), ifield(3),
                        lit(pick(is_negative, lang)), dfield(10, 5), lit(pick(recompute, lang)),
                        lit(pick(recompute_end, lang))},
                       {i, val(i)});
            stop_run(nullptr, status_stopped);
          }
          val(i) = 0;
        }
        root(i) = std::sqrt(val(i));
      }
    } else {
      produit(z, d, u, p, n, p, mdim);  // u = D'D
      tred2(u, p, mdim, eigval, offdiag);
      tqli(eigval, offdiag, p, mdim, u);
    }
  } else {
    // Singular value decomposition of D' (wide) or of D (tall).
    if (wide) {
      transpose(n, p, D, Z);
      svdcmp(p, n, z, u, sqrtval, work, mdim);
      transpose(n, p, D, Z);  // the decomposition overwrote z
    } else {
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= p; ++j) Z(i, j) = D(i, j);
      svdcmp(n, p, z, u, sqrtval, work, mdim);
    }
    for (int i = 1; i <= nmin; ++i) val(i) = root(i) * root(i);
  }

  // Wide case: column j of u becomes D' v_j / sqrt(lambda_j), a unit eigenvector of D'D.
  if (wide) {
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) UL(i, j) = U(i, j) / root(j);
    produit(z, ul, u, p, n, n, mdim);
  }

  // Straight insertion into decreasing order; a comparison that does not order
  // (a NaN) moves the entry too, and equal values end in reverse solver order.
  for (int i = 1; i <= nmin; ++i) ord(i) = i;
  for (int j = 2; j <= nmin; ++j) {
    const double a = val(j);
    const int oa = ord(j);
    int i = j - 1;
    while (i >= 1 && !(val(i) > a)) {
      val(i + 1) = val(i);
      ord(i + 1) = ord(i);
      --i;
    }
    val(i + 1) = a;
    ord(i + 1) = oa;
  }

  // Eigenvectors in the same order, one row of u at a time.
  for (int r = 1; r <= p; ++r) {
    for (int k = 1; k <= nmin; ++k) cum(k) = U(r, k);
    for (int j = 1; j <= nmin; ++j) U(r, j) = cum(ord(j));
  }

  // The leading eigenvalues of the cross-product above the threshold are reported.
  int count = 0;
  while (count < nmin && val(count + 1) > positive_limit) ++count;
  if (count < naxes) naxes = count;

  const bool pca = method == 1;
  if (count == 0) {
    eigsum = 0;
  } else {
    if (pca) {
      const double N1 = n - 1;
      for (int i = 1; i <= naxes; ++i) {
        root(i) = std::sqrt(val(i) / N1);
        val(i) = val(i) / N1;
      }
    } else {
      for (int i = 1; i <= naxes; ++i) root(i) = std::sqrt(val(i));
    }

    row_writer row;
    heading(iout, kind == 1 ? canonical_values : noncanonical_values, lang);
    for (int i = 1; i <= naxes; ++i) row.add(val(i));
    row.write(iout);

    heading(iout, pca ? percent_pca : percent_ca, lang);
    for (int i = 1; i <= naxes; ++i) row.add(100 * val(i) / total);
    row.write(iout);

    double s = 0;
    for (int i = 1; i <= naxes; ++i) {
      s = s + val(i);
      cum(i) = s;
    }
    heading(iout, pca ? cumulative_pca : cumulative_ca, lang);
    for (int i = 1; i <= naxes; ++i) row.add(100 * cum(i) / total);
    row.write(iout);

    eigsum = 0;
    for (int i = 1; i <= naxes; ++i) eigsum = eigsum + val(i);
    if (kind == 1) {
      heading(iout, cumulative_canonical, lang);
      for (int i = 1; i <= naxes; ++i) row.add(100 * cum(i) / eigsum);
      row.write(iout);
    }
  }

  fixed_line(iout, {nl(), lit(pick(kind == 1 ? sum_canonical : sum_noncanonical, lang)),
                    dfield(10, 5)},
             {eigsum});
  empty_line(iout);
}
