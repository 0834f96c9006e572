// The fast kernels: the same results as the plain loops, bit for bit, computed in an
// order that suits the cache and the vector units. One set is compiled for the baseline
// x86-64 instruction set and one for AVX2 (without fused multiply-add); dispatch.cpp
// picks the AVX2 set when the processor has it. Tests call both sets directly.
#pragma once

#define CANORDO_FAST_KERNEL_DECLARATIONS                                                     \
  void produit(const double* a, const double* b, double* c, const int& nr, const int& nk,   \
               const int& nc, const int& mdim);                                              \
  void gaussj(double* a, const int& n, const int& ld);                                       \
  void tred2(double* a, const int& n, const int& ld, double* d, double* e);                  \
  void tqli(double* d, double* e, const int& n, const int& ld, double* z);                   \
  void svdcmp(const int& m, const int& n, double* a, double* v, double* w, double* t,        \
              const int& ld);

namespace fast_baseline {
CANORDO_FAST_KERNEL_DECLARATIONS
}
namespace fast_avx2 {
CANORDO_FAST_KERNEL_DECLARATIONS
}

#undef CANORDO_FAST_KERNEL_DECLARATIONS

// True when the processor and the system support AVX2.
bool has_avx2();
