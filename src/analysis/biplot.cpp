/*
 * Centres each column by its weighted mean, then divides the weighted cross product of variable
 * and axis by the root of their two sums of squares. The axes are centred once and reused for each
 * variable, so only one centred variable is held at a time.
 */
#include "analysis/biplot.h"

#include <cmath>
#include <vector>

#include "kernels/matrix.h"

namespace {

// Weighted mean of column a of length n, and the column minus it.
void centred(const int& n, const double* a, const double* w, double sumw, std::vector<double>& out) {
  double s = 0;
  for (int i = 0; i < n; ++i) s = s + w[i] * a[i];
  // Weights 1 and 3 on values 2 and 6 give s = 20, sumw = 4 and mean 5, leaving -3 and 1.
  double mean = s / sumw;
  out.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out[i] = a[i] - mean;
}

double weighted_sum_of_products(const int& n, const double* w, const std::vector<double>& a,
                                const std::vector<double>& b) {
  double s = 0;
  for (int i = 0; i < n; ++i) s = s + (w[i] * a[i]) * b[i];
  return s;
}

}  // namespace

void biplot(const int& n, const int& m, const int& naxes, const double* x, const int& ldx,
            const double* rowweight, const double* z, const int& ldz, double* bp, const int& ldbp) {
  cmat X{x, ldx}, Z{z, ldz};
  mat BP{bp, ldbp};
  double sumw = 0;
  for (int i = 0; i < n; ++i) sumw = sumw + rowweight[i];
  // Centre every axis once; the variables are centred one at a time below.
  std::vector<std::vector<double>> zc(static_cast<std::size_t>(naxes));
  std::vector<double> zss(static_cast<std::size_t>(naxes));
  for (int j = 1; j <= naxes; ++j) {
    centred(n, &Z(1, j), rowweight, sumw, zc[j - 1]);
    zss[j - 1] = weighted_sum_of_products(n, rowweight, zc[j - 1], zc[j - 1]);
  }
  std::vector<double> xc;
  for (int k = 1; k <= m; ++k) {
    centred(n, &X(1, k), rowweight, sumw, xc);
    double xss = weighted_sum_of_products(n, rowweight, xc, xc);
    // A common factor in the weights cancels in this ratio. Centred values that are all 0 give 0 /
    // 0, a NaN.
    for (int j = 1; j <= naxes; ++j)
      BP(k, j) = weighted_sum_of_products(n, rowweight, xc, zc[j - 1]) / std::sqrt(xss * zss[j - 1]);
  }
}
