// The Gram and cross products: residual ratios against a long-double reference, the same
// bits from either storage of each operand, a row permutation that equals permuting the
// rows first, and the same bits for any number of threads.
#include "kernels/gram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "kernels/kernel_checks.h"
#include "kernels/threads.h"

namespace {

using kernel_checks::eps;
using kernel_checks::threshold;
using kernel_checks::uniform;

// An m x n matrix at leading dimension ld (as it is), and its transpose at leading
// dimension ldt, with random elements spread over four orders of magnitude.
struct operand {
  int m, n, ld, ldt;
  std::vector<double> a, t;
  operand(int rows, int cols) : m(rows), n(cols), ld(rows + 3), ldt(cols + 1) {
    a.assign(static_cast<size_t>(ld) * (n > 0 ? n : 1), 0.0);
    t.assign(static_cast<size_t>(ldt) * (m > 0 ? m : 1), 0.0);
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < m; ++i) {
        const double x = uniform() * std::pow(10.0, 2 * uniform());
        a[i + static_cast<size_t>(k) * ld] = x;
        t[k + static_cast<size_t>(i) * ldt] = x;
      }
  }
  double operator()(int i, int k) const { return a[i + static_cast<size_t>(k) * ld]; }
};

std::vector<double> weights(int m) {
  std::vector<double> w(m);
  for (double& x : w) x = 0.5 + 0.5 * (uniform() + 1);
  return w;
}

// C from the kernel for one storage of A; the upper triangle keeps a sentinel.
std::vector<double> gram_of(const operand& a, stored layout, const double* w, int ldc) {
  std::vector<double> c(static_cast<size_t>(ldc) * a.n, -3.0);
  if (layout == stored::as_is)
    gram(layout, a.m, a.n, a.a.data(), a.ld, w, c.data(), ldc);
  else
    gram(layout, a.m, a.n, a.t.data(), a.ldt, w, c.data(), ldc);
  return c;
}

}  // namespace

TEST(gram, lower_triangle_of_a_weighted_cross_product) {
  kernel_checks::reset_random();
  for (const int m : {0, 1, 7, 50})
    for (const int n : {1, 3, 12}) {
      for (const bool weighted : {false, true}) {
        SCOPED_TRACE(testing::Message() << m << " x " << n << (weighted ? " weighted" : ""));
        const operand a(m, n);
        const std::vector<double> w = weights(m);
        const double* wp = weighted ? w.data() : nullptr;
        const int ldc = n + 2;
        const std::vector<double> c = gram_of(a, stored::as_is, wp, ldc);
        const std::vector<double> ct = gram_of(a, stored::transposed, wp, ldc);
        EXPECT_EQ(std::memcmp(c.data(), ct.data(), c.size() * sizeof(double)), 0);
        // ||C - A'WA|| / (m eps ||A||^2 max w), the exact product in long double.
        double residual = 0, norm = 0;
        for (int k = 0; k < n; ++k)
          for (int i = 0; i < m; ++i) norm += a(i, k) * a(i, k);
        for (int l = 0; l < n; ++l)
          for (int k = 0; k < n; ++k) {
            const double got = c[k + static_cast<size_t>(l) * ldc];
            if (k < l) {
              EXPECT_EQ(got, -3.0);
              continue;
            }
            long double s = 0;
            for (int i = 0; i < m; ++i)
              s += static_cast<long double>(weighted ? w[i] : 1.0) * a(i, l) * a(i, k);
            residual += std::pow(static_cast<double>(got - s), 2);
          }
        const double ratio = std::sqrt(residual) / ((m > 0 ? m : 1) * eps * (norm > 0 ? norm : 1));
        EXPECT_LT(ratio, threshold);
        if (m == 0) {
          for (int l = 0; l < n; ++l) EXPECT_EQ(c[l + static_cast<size_t>(l) * ldc], 0.0);
        }
      }
    }
}

TEST(gram, cross_product_with_permuted_rows) {
  kernel_checks::reset_random();
  for (const int m : {0, 1, 9, 40})
    for (const int p : {1, 4, 7}) {
      SCOPED_TRACE(testing::Message() << "m " << m << " p " << p);
      const int q = 5;
      const operand x(m, q), y(m, p);
      // A fixed permutation of the rows, and Y with its rows so permuted.
      std::vector<int> rows(m);
      for (int i = 0; i < m; ++i) rows[i] = (i * 7 + 3) % (m > 0 ? m : 1);
      if (m == 9) rows = {8, 0, 7, 1, 6, 2, 5, 3, 4};
      if (m == 40) std::iota(rows.rbegin(), rows.rend(), 0);
      operand py = y;
      for (int j = 0; j < p; ++j)
        for (int i = 0; i < m; ++i) {
          const double v = y(rows[i], j);
          py.a[i + static_cast<size_t>(j) * py.ld] = v;
          py.t[j + static_cast<size_t>(i) * py.ldt] = v;
        }
      const int ldc = q + 1;
      auto product = [&](stored sx, stored sy, const operand& yy, const int* r) {
        std::vector<double> c(static_cast<size_t>(ldc) * p, -3.0);
        cross_product(sx, sy, m, q, p, sx == stored::as_is ? x.a.data() : x.t.data(),
                      sx == stored::as_is ? x.ld : x.ldt,
                      sy == stored::as_is ? yy.a.data() : yy.t.data(),
                      sy == stored::as_is ? yy.ld : yy.ldt, r, c.data(), ldc);
        return c;
      };
      const std::vector<double> ref = product(stored::as_is, stored::as_is, py, nullptr);
      for (const stored sx : {stored::as_is, stored::transposed})
        for (const stored sy : {stored::as_is, stored::transposed}) {
          const std::vector<double> c = product(sx, sy, y, rows.data());
          EXPECT_EQ(std::memcmp(c.data(), ref.data(), c.size() * sizeof(double)), 0);
        }
      // ||C - X' P Y|| / (m eps ||X|| ||Y||).
      double residual = 0, nx = 0, ny = 0;
      for (int k = 0; k < q; ++k)
        for (int i = 0; i < m; ++i) nx += x(i, k) * x(i, k);
      for (int j = 0; j < p; ++j)
        for (int i = 0; i < m; ++i) ny += y(i, j) * y(i, j);
      for (int j = 0; j < p; ++j)
        for (int k = 0; k < q; ++k) {
          long double s = 0;
          for (int i = 0; i < m; ++i) s += static_cast<long double>(x(i, k)) * y(rows[i], j);
          residual += std::pow(static_cast<double>(ref[k + static_cast<size_t>(j) * ldc] - s), 2);
        }
      const double scale = (m > 0 ? m : 1) * eps * (nx > 0 ? std::sqrt(nx * ny) : 1);
      EXPECT_LT(std::sqrt(residual) / scale, threshold);
    }
}

TEST(gram, same_bits_for_any_number_of_threads) {
  kernel_checks::reset_random();
  // Large enough to be shared among the threads: m n^2 / 2 above four million.
  const operand a(40, 700);
  const std::vector<double> w = weights(40);
  const int before = kernel_threads();
  set_kernel_threads(1);
  const std::vector<double> one = gram_of(a, stored::as_is, nullptr, 700);
  const std::vector<double> one_w = gram_of(a, stored::transposed, w.data(), 701);
  for (const int threads : {2, 3, 7, 16}) {
    set_kernel_threads(threads);
    EXPECT_EQ(gram_of(a, stored::as_is, nullptr, 700), one) << threads;
    EXPECT_EQ(gram_of(a, stored::transposed, w.data(), 701), one_w) << threads;
  }
  set_kernel_threads(before);
}
