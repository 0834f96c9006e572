// Helpers shared by the kernel tests: column-major test matrices at a given leading
// dimension, fixed-seed random fill, the Frobenius norm of a residual, and the
// console detachment used by the pause tests.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kernel_checks {

// The leading dimension the program passes (the small build's capacity).
constexpr int ld = 100;

constexpr double eps = std::numeric_limits<double>::epsilon();

// Every scale-free residual ratio of the kernel tests must stay under this bound: a
// correct routine gives ratios of order 1, an indexing or sign fault gives ratios of
// order 1 / eps.
constexpr double threshold = 30.0;

// An m x n matrix stored column by column with leading dimension ld, zero-filled.
struct matrix {
  int m, n, ld;
  std::vector<double> a;
  matrix(int rows, int cols, int lead = kernel_checks::ld)
      : m(rows),
        n(cols),
        ld(lead),
        a(static_cast<std::size_t>(lead) * (cols > 0 ? cols : 1), 0.0) {}
  double& operator()(int i, int j) { return a[static_cast<std::size_t>(j - 1) * ld + (i - 1)]; }
  double operator()(int i, int j) const {
    return a[static_cast<std::size_t>(j - 1) * ld + (i - 1)];
  }
  double* data() { return a.data(); }
};

// One fixed-seed generator; a test that draws from it calls reset_random() first, so
// that its matrices do not depend on which other tests ran before it.
inline std::mt19937_64& rng() {
  static std::mt19937_64 engine;
  return engine;
}

inline void reset_random() { rng().seed(20240611); }

inline double uniform() {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  return u(rng());
}

inline matrix random_matrix(int m, int n) {
  matrix x(m, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= m; ++i) x(i, j) = uniform();
  return x;
}

inline matrix random_symmetric(int n) {
  matrix x(n, n);
  for (int j = 1; j <= n; ++j)
    for (int i = j; i <= n; ++i) x(i, j) = x(j, i) = uniform();
  return x;
}

// A random orthogonal n x n matrix: a product of n random Householder reflections.
inline matrix random_orthogonal(int n) {
  matrix q(n, n);
  for (int i = 1; i <= n; ++i) q(i, i) = 1.0;
  std::vector<double> u(n + 1);
  for (int r = 0; r < n; ++r) {
    double uu = 0.0;
    for (int i = 1; i <= n; ++i) {
      u[i] = uniform();
      uu += u[i] * u[i];
    }
    // q := q (I - 2 u u' / u'u)
    for (int i = 1; i <= n; ++i) {
      double qu = 0.0;
      for (int k = 1; k <= n; ++k) qu += q(i, k) * u[k];
      for (int k = 1; k <= n; ++k) q(i, k) -= 2.0 * qu * u[k] / uu;
    }
  }
  return q;
}

// x y' restricted to the given sizes: x is m x r, y is n x r, result m x n.
inline matrix times_transpose(const matrix& x, const matrix& y, int r) {
  matrix c(x.m, y.m);
  for (int i = 1; i <= x.m; ++i)
    for (int j = 1; j <= y.m; ++j) {
      double s = 0.0;
      for (int k = 1; k <= r; ++k) s += x(i, k) * y(j, k);
      c(i, j) = s;
    }
  return c;
}

// x diag(d) y', with x m x r and y n x r.
inline matrix scaled_product(const matrix& x, const std::vector<double>& d, const matrix& y) {
  const int r = static_cast<int>(d.size());
  matrix c(x.m, y.m);
  for (int i = 1; i <= x.m; ++i)
    for (int j = 1; j <= y.m; ++j) {
      double s = 0.0;
      for (int k = 1; k <= r; ++k) s += x(i, k) * d[k - 1] * y(j, k);
      c(i, j) = s;
    }
  return c;
}

inline double frobenius(const matrix& x) {
  double s = 0.0;
  for (int j = 1; j <= x.n; ++j)
    for (int i = 1; i <= x.m; ++i) s += x(i, j) * x(i, j);
  return std::sqrt(s);
}

// ||X' X - I|| over the first n columns of the m-row matrix x.
inline double orthonormality_error(const matrix& x, int m, int n) {
  double s = 0.0;
  for (int j = 1; j <= n; ++j)
    for (int k = 1; k <= n; ++k) {
      double dot = 0.0;
      for (int i = 1; i <= m; ++i) dot += x(i, j) * x(i, k);
      const double r = dot - (j == k ? 1.0 : 0.0);
      s += r * r;
    }
  return std::sqrt(s);
}

// The norm a ratio is divided by: that of the input, or 1 for a zero input (whose
// residual must then be exactly 0 for the ratio to stay small).
inline double scale_of(double norm) { return norm > 0.0 ? norm : 1.0; }

// For a death-test child: standard input is not a terminal and the process has no
// controlling terminal, so a pause cannot open the console and ends the run with
// status 1 after its message.
inline void detach_console() {
  const int fd = open("/dev/null", O_RDONLY);
  if (fd >= 0) {
    dup2(fd, 0);
    close(fd);
  }
  setsid();
}

// The text a pause writes before it finds no console.
inline std::string pause_without_console(const std::string& message_regex) {
  return "PAUSE  " + message_regex + " statement executed\ns_paus: can't open con!";
}

}  // namespace kernel_checks
