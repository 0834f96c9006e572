// Seeded inputs of the shapes the program gives its kernels, shared by the kernel and
// the LAPACK benchmarks: centred abundance tables, their cross-products, and the
// regression's X'X. Leading dimension 500, the capacity of canordo.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace bench_inputs {

constexpr int ld = 500;

struct matrix {
  int rows, cols;
  std::vector<double> a;
  matrix(int r, int c) : rows(r), cols(c), a(static_cast<std::size_t>(ld) * ld, 0.0) {}
  double& operator()(int i, int j) { return a[static_cast<std::size_t>(j) * ld + i]; }
  double operator()(int i, int j) const { return a[static_cast<std::size_t>(j) * ld + i]; }
};

// splitmix64: the same numbers on every machine.
struct generator {
  std::uint64_t state;
  explicit generator(std::uint64_t seed) : state(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

// Abundances (about half zeros, the rest 1..40), centred by column: what the RDA and
// PCA analyse.
inline matrix centred_counts(int rows, int cols, std::uint64_t seed) {
  generator g(seed);
  matrix x(rows, cols);
  for (int j = 0; j < cols; ++j) {
    double mean = 0.0;
    for (int i = 0; i < rows; ++i) {
      const double u = g.uniform();
      x(i, j) = u < 0.5 ? 0.0 : std::floor(1.0 + 80.0 * (u - 0.5));
      mean += x(i, j);
    }
    mean /= rows;
    for (int i = 0; i < rows; ++i) x(i, j) -= mean;
  }
  return x;
}

inline matrix transposed(const matrix& x) {
  matrix t(x.cols, x.rows);
  for (int j = 0; j < x.cols; ++j)
    for (int i = 0; i < x.rows; ++i) t(j, i) = x(i, j);
  return t;
}

// X'X for an n x m table of uniform values: what the regression inverts.
inline matrix normal_matrix(int n, int m, std::uint64_t seed) {
  generator g(seed);
  std::vector<double> x(static_cast<std::size_t>(n) * m);  // column by column, n rows
  for (double& v : x) v = g.uniform() - 0.5;
  matrix c(m, m);
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i) {
      double s = 0.0;
      for (int k = 0; k < n; ++k)
        s = x[static_cast<std::size_t>(i) * n + k] * x[static_cast<std::size_t>(j) * n + k] + s;
      c(i, j) = s;
    }
  return c;
}

// D'D of a centred order x order table, formed in the order of the program's product.
inline matrix cross_product(int order, std::uint64_t seed) {
  const matrix d = centred_counts(order, order, seed);
  matrix c(order, order);
  for (int j = 0; j < order; ++j)
    for (int i = 0; i < order; ++i) {
      double s = 0.0;
      for (int k = 0; k < order; ++k) s = d(k, i) * d(k, j) + s;
      c(i, j) = s;
    }
  return c;
}

}  // namespace bench_inputs
