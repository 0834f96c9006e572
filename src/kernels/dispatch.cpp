// The kernels the program calls: the fast versions, AVX2 when the processor has it and
// the baseline set otherwise, or the plain loops in a build with CANORDO_PLAIN_KERNELS.
// All three give the same bits.
#include "kernels/fast.h"
#include "kernels/gaussj.h"
#include "kernels/produit.h"
#include "kernels/svd.h"
#include "kernels/tridiag.h"


bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

void produit(const double* a, const double* b, double* c, const int& nr, const int& nk,
             const int& nc, const int& mdim) {
#if CANORDO_PLAIN_KERNELS
  plain::produit(a, b, c, nr, nk, nc, mdim);
#else
  if (has_avx2())
    fast_avx2::produit(a, b, c, nr, nk, nc, mdim);
  else
    fast_baseline::produit(a, b, c, nr, nk, nc, mdim);
#endif
}

void gaussj(double* a, const int& n, const int& ld) {
#if CANORDO_PLAIN_KERNELS
  plain::gaussj(a, n, ld);
#else
  if (has_avx2())
    fast_avx2::gaussj(a, n, ld);
  else
    fast_baseline::gaussj(a, n, ld);
#endif
}

void tred2(double* a, const int& n, const int& ld, double* d, double* e) {
#if CANORDO_PLAIN_KERNELS
  plain::tred2(a, n, ld, d, e);
#else
  if (has_avx2())
    fast_avx2::tred2(a, n, ld, d, e);
  else
    fast_baseline::tred2(a, n, ld, d, e);
#endif
}

void tqli(double* d, double* e, const int& n, const int& ld, double* z) {
#if CANORDO_PLAIN_KERNELS
  plain::tqli(d, e, n, ld, z);
#else
  if (has_avx2())
    fast_avx2::tqli(d, e, n, ld, z);
  else
    fast_baseline::tqli(d, e, n, ld, z);
#endif
}

void svdcmp(const int& m, const int& n, double* a, double* v, double* w, double* t,
            const int& ld) {
#if CANORDO_PLAIN_KERNELS
  plain::svdcmp(m, n, a, v, w, t, ld);
#else
  if (has_avx2())
    fast_avx2::svdcmp(m, n, a, v, w, t, ld);
  else
    fast_baseline::svdcmp(m, n, a, v, w, t, ld);
#endif
}
