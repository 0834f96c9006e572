/*
 * Each check scans in a fixed order and returns at its first fault, with 1-based positions; a
 * fault of kind none means the data passed.
 */
#include "analysis/datachecks.h"

#include <cmath>

#include "kernels/matrix.h"

namespace {

bool all_equal(int n, const cmat& X, int k) {
  for (int i = 2; i <= n; ++i)
    if (!(X(i, k) == X(1, k))) return false;
  return true;
}

}  // namespace

fault check_variances(const int& n, const int& m, const int& ld, const double* x,
                      const double* colsum, const double* colsumsq, const double* colsd) {
  cmat X{x, ld};
  for (int k = 1; k <= m; ++k) {
    fault f{fault_kind::variance_zero};
    f.variable = k;
    // Comes before the sums are looked at, so a constant column of 1e200 is reported as zero
    // variance, not overflow.
    if (all_equal(n, X, k)) return f;
    const double sum = colsum[k - 1], sumsq = colsumsq[k - 1];
    // A sum of 1e200 is finite but its square is not, hence the third test.
    if (!std::isfinite(sum) || !std::isfinite(sumsq) || !std::isfinite(sum * sum)) {
      f.kind = fault_kind::not_finite;
      f.what = overflow_kind::variance_x;
      return f;
    }
    const double sd = colsd[k - 1];
    // Written as !(sd > 0) so that a NaN is refused too.
    if (!(sd > 0) || !std::isfinite(sd)) return f;
  }
  return {};
}

fault check_contingency_table(const int& n, const int& p, const int& ld, const double* y) {
  cmat Y{y, ld};
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= p; ++j)
      if (Y(i, j) < 0) {
        fault f{fault_kind::negative_value};
        f.object = i;
        f.variable = j;
        return f;
      }
  // Objects go before variables: a table of zeros is reported as object 1.
  for (int i = 1; i <= n; ++i) {
    bool empty = true;
    for (int j = 1; j <= p && empty; ++j) empty = Y(i, j) == 0;
    if (empty) {
      fault f{fault_kind::empty_row};
      f.object = i;
      return f;
    }
  }
  for (int j = 1; j <= p; ++j) {
    bool empty = true;
    for (int i = 1; i <= n && empty; ++i) empty = Y(i, j) == 0;
    if (empty) {
      fault f{fault_kind::empty_column};
      f.variable = j;
      return f;
    }
  }
  return {};
}
