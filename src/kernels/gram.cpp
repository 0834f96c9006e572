// Each element of a product is one sum in ascending i; the loops below only choose the
// order in which the elements advance, to read the storage in its own order: with rows
// stored one after the other, one row updates every element at a time.
#include "kernels/gram.h"

#include <algorithm>

#include "kernels/threads.h"

namespace {

// Below this many multiplications a Gram product stays on the calling thread.
constexpr double gram_parallel_work = 1 << 22;

// Columns l = part, part + parts, ... of the lower triangle of A' W A.
void gram_columns(stored layout, int m, int n, const double* a, long lda, const double* w,
                  double* c, long ldc, int part, int parts) {
  if (layout == stored::as_is) {
    for (int l = part; l < n; l += parts) {
      const double* al = a + l * lda;
      for (int k = l; k < n; ++k) {
        const double* ak = a + k * lda;
        double s = 0;
        if (w)
          for (int i = 0; i < m; ++i) s = s + (w[i] * al[i]) * ak[i];
        else
          for (int i = 0; i < m; ++i) s = s + al[i] * ak[i];
        c[k + l * ldc] = s;
      }
    }
    return;
  }
  for (int l = part; l < n; l += parts)
    for (int k = l; k < n; ++k) c[k + l * ldc] = 0;
  for (int i = 0; i < m; ++i) {
    const double* ai = a + i * lda;
    for (int l = part; l < n; l += parts) {
      const double t = w ? w[i] * ai[l] : ai[l];
      double* cl = c + l * ldc;
      for (int k = l; k < n; ++k) cl[k] = cl[k] + t * ai[k];
    }
  }
}

// Y(r, j) for either layout, r and j from 0.
template <stored layout>
inline double at(const double* y, long ld, int r, int j) {
  return layout == stored::as_is ? y[r + j * ld] : y[j + r * ld];
}

template <stored y_layout>
void cross_rows(int m, int q, int p, const double* x, long ldx, const double* y, long ldy,
                const int* rows, double* c, long ldc) {
  for (int j = 0; j < p; ++j)
    for (int k = 0; k < q; ++k) c[k + j * ldc] = 0;
  // Four columns of C at a time share the loads of X; each sum still runs over ascending i.
  int j = 0;
  for (; j + 4 <= p; j += 4) {
    double* c0 = c + j * ldc;
    double *c1 = c0 + ldc, *c2 = c1 + ldc, *c3 = c2 + ldc;
    for (int i = 0; i < m; ++i) {
      const int r = rows ? rows[i] : i;
      const double u0 = at<y_layout>(y, ldy, r, j), u1 = at<y_layout>(y, ldy, r, j + 1),
                   u2 = at<y_layout>(y, ldy, r, j + 2), u3 = at<y_layout>(y, ldy, r, j + 3);
      const double* xi = x + i * ldx;
      for (int k = 0; k < q; ++k) {
        const double xk = xi[k];
        c0[k] = c0[k] + xk * u0;
        c1[k] = c1[k] + xk * u1;
        c2[k] = c2[k] + xk * u2;
        c3[k] = c3[k] + xk * u3;
      }
    }
  }
  for (; j < p; ++j) {
    double* cj = c + j * ldc;
    for (int i = 0; i < m; ++i) {
      const double u = at<y_layout>(y, ldy, rows ? rows[i] : i, j);
      const double* xi = x + i * ldx;
      for (int k = 0; k < q; ++k) cj[k] = cj[k] + xi[k] * u;
    }
  }
}

template <stored y_layout>
void cross_columns(int m, int q, int p, const double* x, long ldx, const double* y, long ldy,
                   const int* rows, double* c, long ldc) {
  for (int j = 0; j < p; ++j)
    for (int k = 0; k < q; ++k) {
      const double* xk = x + k * ldx;
      double s = 0;
      for (int i = 0; i < m; ++i) s = s + xk[i] * at<y_layout>(y, ldy, rows ? rows[i] : i, j);
      c[k + j * ldc] = s;
    }
}

}  // namespace

void gram(stored layout, const int& m, const int& n, const double* a, const int& lda,
          const double* w, double* c, const int& ldc) {
  if (n <= 0) return;
  // Small products (every one of a permutation's) never ask for the number of threads.
  const double work = 0.5 * n * static_cast<double>(n) * (m > 0 ? m : 0);
  const int parts = work < gram_parallel_work ? 1 : std::max(1, std::min(kernel_threads(), n / 16));
  if (parts == 1) {
    gram_columns(layout, m, n, a, lda, w, c, ldc, 0, 1);
    return;
  }
  auto part = [&](int k) { gram_columns(layout, m, n, a, lda, w, c, ldc, k, parts); };
  run_parts(parts, part);
}

void cross_product(stored x_layout, stored y_layout, const int& m, const int& q, const int& p,
                   const double* x, const int& ldx, const double* y, const int& ldy,
                   const int* rows, double* c, const int& ldc) {
  if (x_layout == stored::transposed) {
    if (y_layout == stored::as_is)
      cross_rows<stored::as_is>(m, q, p, x, ldx, y, ldy, rows, c, ldc);
    else
      cross_rows<stored::transposed>(m, q, p, x, ldx, y, ldy, rows, c, ldc);
  } else {
    if (y_layout == stored::as_is)
      cross_columns<stored::as_is>(m, q, p, x, ldx, y, ldy, rows, c, ldc);
    else
      cross_columns<stored::transposed>(m, q, p, x, ldx, y, ldy, rows, c, ldc);
  }
}
