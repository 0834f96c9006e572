// produit: C = A B.
//   a [in]   nr x nk, leading dimension lda
//   b [in]   nk x nc, leading dimension ldb
//   c [out]  nr x nc, leading dimension ldc (a different array from a and b)
// Only the top-left blocks of those sizes are used; each leading dimension is at least
// the number of rows of its matrix.
// Each C(i, j) is the sum over k = 1..nk, ascending, of A(i, k) B(k, j), started at 0;
// the leading dimensions only say where the numbers are stored, never how they are summed.
#pragma once

void produit(const double* a, const int& lda, const double* b, const int& ldb, double* c,
             const int& ldc, const int& nr, const int& nk, const int& nc);

// The plain triple loop, row by row: the reference that the blocked product must match
// bit for bit, and the product of a build with CANORDO_PLAIN_KERNELS.
namespace plain {
void produit(const double* a, const int& lda, const double* b, const int& ldb, double* c,
             const int& ldc, const int& nr, const int& nk, const int& nc);
}
