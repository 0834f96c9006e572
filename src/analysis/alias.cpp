// Gram-Schmidt in column order, twice over for each column so that the rounding left by
// the first pass is taken out too. The sums run in the order of the rows.
#include "analysis/alias.h"

#include <cmath>
#include <cstddef>

namespace {

double weighted_dot(int n, const double* a, const double* b, const double* w) {
  double s = 0;
  for (int i = 0; i < n; ++i) s += (w ? w[i] : 1.0) * a[i] * b[i];
  return s;
}

}  // namespace

alias_result find_aliased(int n, int m, const double* x, int ldx, const double* weights, double tolerance) {
  alias_result r;
  // The orthonormal basis so far (in the weighted inner product), the intercept first.
  std::vector<std::vector<double>> basis;
  std::vector<double> one(static_cast<std::size_t>(n), 1.0);
  const double length = std::sqrt(weighted_dot(n, one.data(), one.data(), weights));
  if (length > 0) {
    for (double& v : one) v /= length;
    basis.push_back(one);
  }
  std::vector<double> v(static_cast<std::size_t>(n));
  for (int k = 0; k < m; ++k) {
    const double* column = x + static_cast<std::size_t>(k) * ldx;
    // Scaled by its largest magnitude, so that neither large nor tiny units overflow.
    double largest = 0;
    for (int i = 0; i < n; ++i) largest = std::fmax(largest, std::fabs(column[i]));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = largest > 0 ? column[i] / largest : 0.0;
    const double own = std::sqrt(weighted_dot(n, v.data(), v.data(), weights));
    for (int pass = 0; pass < 2; ++pass)
      for (const std::vector<double>& q : basis) {
        const double c = weighted_dot(n, q.data(), v.data(), weights);
        for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] -= c * q[static_cast<std::size_t>(i)];
      }
    const double left = std::sqrt(weighted_dot(n, v.data(), v.data(), weights));
    if (!(own > 0) || !(left > tolerance * own)) {
      r.aliased.push_back(k);
      continue;
    }
    for (double& e : v) e /= left;
    basis.push_back(v);
    r.kept.push_back(k);
  }
  return r;
}

alias_result find_aliased_after(int n, int c, const double* z, int ldz, int m, const double* x, int ldx,
                                const double* weights, double tolerance) {
  if (c <= 0) return find_aliased(n, m, x, ldx, weights, tolerance);
  std::vector<double> both(static_cast<std::size_t>(n) * static_cast<std::size_t>(c + m));
  for (int k = 0; k < c; ++k)
    for (int i = 0; i < n; ++i) both[static_cast<std::size_t>(k) * n + i] = z[static_cast<std::size_t>(k) * ldz + i];
  for (int k = 0; k < m; ++k)
    for (int i = 0; i < n; ++i)
      both[static_cast<std::size_t>(c + k) * n + i] = x[static_cast<std::size_t>(k) * ldx + i];
  const alias_result zx = find_aliased(n, c + m, both.data(), n, weights, tolerance);
  alias_result r;
  for (int k : zx.kept)
    if (k >= c) r.kept.push_back(k - c);
  for (int k : zx.aliased)
    if (k >= c) r.aliased.push_back(k - c);
  return r;
}
