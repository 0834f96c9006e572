// The kernel sets. The fast kernels give the same results as the plain loops, bit for bit,
// computed in an order that suits the cache and the vector units. One fast set is written
// with the compiler's generic vectors (GCC or clang) and builds for any processor: the
// baseline set. On x86-64 a second copy of it is compiled for AVX2 (without fused
// multiply-add), unless the build sets CANORDO_NO_X86_KERNELS. The program calls the set
// chosen once at first use (dispatch.cpp); tests call every set directly.
#pragma once

#if (defined(__x86_64__) || defined(_M_X64)) && defined(__GNUC__) && \
    !defined(CANORDO_NO_X86_KERNELS)
#define CANORDO_AVX2_SET 1
#else
#define CANORDO_AVX2_SET 0
#endif

#define CANORDO_KERNEL_DECLARATIONS                                                          \
  void produit(const double* a, const int& lda, const double* b, const int& ldb, double* c, \
               const int& ldc, const int& nr, const int& nk, const int& nc);                 \
  void gaussj(double* a, const int& n, const int& ld);                                       \
  bool gaussj_try(double* a, const int& n, const int& ld, int* unpivoted);                   \
  void tred2(double* a, const int& n, const int& ld, double* d, double* e);                  \
  void tred2_values(double* a, const int& n, const int& ld, double* d, double* e);           \
  bool tqli_values_try(double* d, double* e, const int& n);                                  \
  void tqli(double* d, double* e, const int& n, const int& ld, double* z);                   \
  bool tqli_try(double* d, double* e, const int& n, const int& ld, double* z);               \
  void svdcmp(const int& m, const int& n, double* a, double* v, double* w, double* t,        \
              const int& ld); \
  bool svdcmp_try(const int& m, const int& n, double* a, double* v, double* w, double* t, \
                  const int& ld);

namespace fast_baseline {
CANORDO_KERNEL_DECLARATIONS
}
#if CANORDO_AVX2_SET
namespace fast_avx2 {
CANORDO_KERNEL_DECLARATIONS
}
#endif

#undef CANORDO_KERNEL_DECLARATIONS

// One set of kernels, with the interfaces of the program's kernels.
struct kernel_set {
  const char* name;
  void (*produit)(const double*, const int&, const double*, const int&, double*, const int&,
                  const int&, const int&, const int&);
  void (*gaussj)(double*, const int&, const int&);
  bool (*gaussj_try)(double*, const int&, const int&, int*);
  void (*tred2)(double*, const int&, const int&, double*, double*);
  void (*tred2_values)(double*, const int&, const int&, double*, double*);
  bool (*tqli_values_try)(double*, double*, const int&);
  void (*tqli)(double*, double*, const int&, const int&, double*);
  bool (*tqli_try)(double*, double*, const int&, const int&, double*);
  void (*svdcmp)(const int&, const int&, double*, double*, double*, double*, const int&);
  bool (*svdcmp_try)(const int&, const int&, double*, double*, double*, double*, const int&);
};

// The plain loops, the reference of every fast set.
const kernel_set& plain_kernel_set();
// The fast sets this processor runs: the baseline set, then AVX2 where it is built and
// the processor has it.
int fast_kernel_set_count();
const kernel_set& fast_kernel_set(int index);
// The set the program's kernels call: the plain loops in a build with
// CANORDO_PLAIN_KERNELS, else the last fast set this processor runs. Chosen at first use.
const kernel_set& active_kernel_set();
