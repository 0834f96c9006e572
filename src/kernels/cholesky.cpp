// The Cholesky factorisation, by columns (the Cholesky-Crout order): each element of L is
// one sum over the columns of L already made.
#include "kernels/cholesky.h"

#include <cmath>

#include "kernels/matrix.h"

bool cholesky(const double* a_, const int& n, const int& lda, double* l_, const int& ldl,
              const double& tolerance) {
  const cmat a{a_, lda};
  const mat l{l_, ldl};
  for (int j = 1; j <= n; ++j) {
    double s = a(j, j);
    for (int k = 1; k < j; ++k) s = s - l(j, k) * l(j, k);
    if (!(s > tolerance * a(j, j))) return false;
    const double d = std::sqrt(s);
    l(j, j) = d;
    for (int i = j + 1; i <= n; ++i) {
      double t = a(i, j);
      for (int k = 1; k < j; ++k) t = t - l(i, k) * l(j, k);
      l(i, j) = t / d;
    }
    for (int i = 1; i < j; ++i) l(i, j) = 0;
  }
  return true;
}
