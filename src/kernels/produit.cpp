// The plain matrix product of the workspace. Each element of the product is one
// sum, started at 0 and taken over k in increasing order, so that every run
// rounds it the same way.
#include "kernels/produit.h"

#include "kernels/matrix.h"

// produit: C = A B.
//   a [in]   nr x nk, leading dimension lda
//   b [in]   nk x nc, leading dimension ldb
//   c [out]  nr x nc, leading dimension ldc; must not be a or b. Only this block is
//            written: with nk <= 0 it is all zeros, with nr <= 0 or nc <= 0 nothing is.
namespace plain {

void produit(const double* a, const int& lda, const double* b, const int& ldb, double* c,
             const int& ldc, const int& nr, const int& nk, const int& nc) {
  cmat A{a, lda}, B{b, ldb};
  mat C{c, ldc};
  for (int i = 1; i <= nr; ++i)
    for (int j = 1; j <= nc; ++j) {
      // Each product is rounded before it is added (the build forbids fused
      // multiply-add), and the partial sum is rounded at every step.
      double sum = 0.0;
      for (int k = 1; k <= nk; ++k) sum = A(i, k) * B(k, j) + sum;
      C(i, j) = sum;
    }
}

}  // namespace plain
