// Gram and cross products of tall matrices, the sums of the permutation tests.
// A matrix argument is either stored as it is (column by column, element (i, k) at
// (k - 1) * ld + (i - 1)) or stored transposed (its rows one after the other: element
// (i, k) at (i - 1) * ld + (k - 1)); the choice changes where the elements are read,
// never the order of the operations, so both give the same bits.
#pragma once

enum class stored { as_is, transposed };

// gram: C = A' W A, the lower triangle.
//   a [in]   m x n, leading dimension lda (>= m as it is, >= n transposed)
//   w [in]   the m diagonal elements of W, or nullptr for W = I
//   c [out]  n x n, leading dimension ldc: C(k, l) for k >= l; the upper triangle is not
//            written
// C(k, l) = the sum over i = 1..m, ascending and started at 0, of (w(i) A(i, l)) A(i, k),
// or of A(i, l) A(i, k) without weights. With m = 0 the triangle is 0. Large products
// share their columns among the kernels' threads, each column computed whole by one
// thread, so the result does not depend on the threads.
void gram(stored layout, const int& m, const int& n, const double* a, const int& lda,
          const double* w, double* c, const int& ldc);

// cross_product: C = X' P Y, with P the permutation that puts row rows[i - 1] + 1 of Y at
// row i (rows holds m indices from 0, as random_permutation gives them), or P = I when
// rows is nullptr.
//   x [in]   m x q, leading dimension ldx (>= m as it is, >= q transposed)
//   y [in]   m x p, leading dimension ldy (>= m as it is, >= p transposed)
//   c [out]  q x p, leading dimension ldc (a different array)
// C(k, j) = the sum over i = 1..m, ascending and started at 0, of X(i, k) Y(rows(i), j).
// With m = 0 C is 0. Runs on the calling thread.
void cross_product(stored x_layout, stored y_layout, const int& m, const int& q, const int& p,
                   const double* x, const int& ldx, const double* y, const int& ldy,
                   const int* rows, double* c, const int& ldc);
