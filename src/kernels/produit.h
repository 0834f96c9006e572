// produit: C = A B for matrices of the workspace.
//   a [in]   nr x nk      b [in]  nk x nc      c [out]  nr x nc (a different array)
//   all three with leading dimension mdim; only the top-left blocks are used.
// Each C(i, j) is the sum over k = 1..nk, ascending, of A(i, k) B(k, j), started at 0.
#pragma once

void produit(const double* a, const double* b, double* c, const int& nr, const int& nk,
             const int& nc, const int& mdim);

// The plain triple loop, row by row: the reference that the blocked product must match
// bit for bit, and the product of a build with CANORDO_PLAIN_KERNELS.
namespace plain {
void produit(const double* a, const double* b, double* c, const int& nr, const int& nk,
             const int& nc, const int& mdim);
}
