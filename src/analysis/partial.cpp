// The projections on the covariables through the Cholesky factor of their weighted cross
// products: with L L' = Zw' Zw, the coordinates of a matrix in the orthonormal basis
// Zw L^-T are G = L^-1 Zw' A, its projection Zw L^-T G, and the coefficients L^-T G.
#include "analysis/partial.h"

#include <cmath>
#include <vector>

#include "kernels/cholesky.h"
#include "kernels/gram.h"
#include "kernels/triangular.h"

namespace {

constexpr double collinear_tolerance = 1e-10;

}  // namespace

fault partial_out(int n, int p, int m, int c, const double* z, int ldz, const double* w, double* qbar, int ldq,
                  double* x, int ldx, double& conditional_ss) {
  conditional_ss = 0;
  if (c <= 0) return {};
  // Zw = W^(1/2) (Z - its w-mean), n x c.
  double sw = 0;
  for (int i = 0; i < n; ++i) sw = sw + w[i];
  std::vector<double> zc(static_cast<std::size_t>(n) * c), zw(static_cast<std::size_t>(n) * c);
  for (int k = 0; k < c; ++k) {
    const double* col = z + static_cast<std::size_t>(k) * ldz;
    double mean = 0;
    for (int i = 0; i < n; ++i) mean = mean + w[i] * col[i];
    mean = mean / sw;
    for (int i = 0; i < n; ++i) {
      const std::size_t at = i + static_cast<std::size_t>(k) * n;
      zc[at] = col[i] - mean;
      zw[at] = std::sqrt(w[i]) * zc[at];
    }
  }
  std::vector<double> nm(static_cast<std::size_t>(c) * c, 0.0), l(static_cast<std::size_t>(c) * c);
  gram(stored::as_is, n, c, zw.data(), n, nullptr, nm.data(), c);
  if (!cholesky(nm.data(), c, c, l.data(), c, collinear_tolerance)) {
    fault f;
    f.kind = fault_kind::singular_matrix;
    return f;
  }
  // qbar: G = L^-1 Zw' qbar, the conditional sum of squares |G|^2, then qbar - Zw L^-T G.
  if (p > 0) {
    std::vector<double> g(static_cast<std::size_t>(c) * p);
    cross_product(stored::as_is, stored::as_is, n, c, p, zw.data(), n, qbar, ldq, nullptr, g.data(), c);
    solve_lower(l.data(), c, c, g.data(), p, c);
    for (const double v : g) conditional_ss = conditional_ss + v * v;
    solve_lower_transposed(l.data(), c, c, g.data(), p, c);
    for (int j = 0; j < p; ++j)
      for (int i = 0; i < n; ++i) {
        double v = qbar[i + static_cast<std::size_t>(j) * ldq];
        for (int k = 0; k < c; ++k) v = v - zw[i + static_cast<std::size_t>(k) * n] * g[k + static_cast<std::size_t>(j) * c];
        qbar[i + static_cast<std::size_t>(j) * ldq] = v;
      }
  }
  // x: the weighted regression on Zc, through W^(1/2) x: coefficients L^-T L^-1 Zw' W^(1/2) x,
  // subtracted times Zc.
  if (m > 0) {
    std::vector<double> xw(static_cast<std::size_t>(n) * m), g(static_cast<std::size_t>(c) * m);
    for (int k = 0; k < m; ++k)
      for (int i = 0; i < n; ++i) xw[i + static_cast<std::size_t>(k) * n] = std::sqrt(w[i]) * x[i + static_cast<std::size_t>(k) * ldx];
    cross_product(stored::as_is, stored::as_is, n, c, m, zw.data(), n, xw.data(), n, nullptr, g.data(), c);
    solve_lower(l.data(), c, c, g.data(), m, c);
    solve_lower_transposed(l.data(), c, c, g.data(), m, c);
    for (int k = 0; k < m; ++k)
      for (int i = 0; i < n; ++i) {
        double v = x[i + static_cast<std::size_t>(k) * ldx];
        for (int a = 0; a < c; ++a) v = v - zc[i + static_cast<std::size_t>(a) * n] * g[a + static_cast<std::size_t>(k) * c];
        x[i + static_cast<std::size_t>(k) * ldx] = v;
      }
  }
  return {};
}
