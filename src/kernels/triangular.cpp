// Forward and back substitution with a lower triangular factor, one right-hand side after
// the other.
#include "kernels/triangular.h"

#include "kernels/matrix.h"

void solve_lower(const double* l_, const int& n, const int& ldl, double* b_, const int& nrhs,
                 const int& ldb) {
  const cmat l{l_, ldl};
  for (int j = 1; j <= nrhs; ++j) {
    const vec x{b_ + static_cast<long>(j - 1) * ldb};
    // Ascending i leaves solved values in x(1..i-1): with L rows (2, 0), (1, 4) and b = (6, 11),
    // x(1) = 3, then x(2) = (11 - 3) / 4 = 2.
    for (int i = 1; i <= n; ++i) {
      double t = x(i);
      for (int k = 1; k < i; ++k) t = t - l(i, k) * x(k);
      x(i) = t / l(i, i);
    }
  }
}

void solve_lower_transposed(const double* l_, const int& n, const int& ldl, double* b_,
                            const int& nrhs, const int& ldb) {
  const cmat l{l_, ldl};
  for (int j = 1; j <= nrhs; ++j) {
    const vec x{b_ + static_cast<long>(j - 1) * ldb};
    // Descending i, since x(i) needs x(i+1..n) already solved.
    for (int i = n; i >= 1; --i) {
      double t = x(i);
      // l(k, i) is element (i, k) of L', read down one stored column of L.
      for (int k = i + 1; k <= n; ++k) t = t - l(k, i) * x(k);
      x(i) = t / l(i, i);
    }
  }
}
