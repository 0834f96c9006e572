// The kernels the program calls, each through the set chosen once (see fast.h). All sets
// give the same bits.
#include "kernels/fast.h"
#include "kernels/gaussj.h"
#include "kernels/produit.h"
#include "kernels/svd.h"
#include "kernels/tridiag.h"

namespace {

// The entries are matched to the members of kernel_set by position. Two routines with the same
// signature, such as tred2 and tred2_values, could be swapped without a compile error.
const kernel_set plain_set{"plain",      plain::produit, plain::gaussj, plain::gaussj_try,
                           plain::tred2, plain::tred2_values, plain::tqli_values_try,
                           plain::tqli,  plain::tqli_try, plain::svdcmp, plain::svdcmp_try};

// The order matters: runnable_fast_sets counts usable sets from the front, so the set that needs
// no processor test comes first.
const kernel_set fast_sets[] = {
    {"baseline", fast_baseline::produit, fast_baseline::gaussj, fast_baseline::gaussj_try,
     fast_baseline::tred2, fast_baseline::tred2_values, fast_baseline::tqli_values_try,
     fast_baseline::tqli, fast_baseline::tqli_try, fast_baseline::svdcmp,
     fast_baseline::svdcmp_try},
#if CANORDO_AVX2_SET
    {"avx2", fast_avx2::produit, fast_avx2::gaussj, fast_avx2::gaussj_try, fast_avx2::tred2,
     fast_avx2::tred2_values, fast_avx2::tqli_values_try, fast_avx2::tqli, fast_avx2::tqli_try, fast_avx2::svdcmp, fast_avx2::svdcmp_try},
#endif
};

// Compiling the AVX2 set in is not enough: the processor running the program is asked too, since
// one without AVX2 would stop on an illegal instruction.
int runnable_fast_sets() {
#if CANORDO_AVX2_SET
  if (__builtin_cpu_supports("avx2")) return 2;
#endif
  return 1;
}

// Takes the last runnable set: a count of 2 gives index 1, avx2, and a count of 1 gives index 0,
// baseline.
const kernel_set& choose() {
#if CANORDO_PLAIN_KERNELS
  return plain_set;
#else
  return fast_sets[runnable_fast_sets() - 1];
#endif
}

}  // namespace

const kernel_set& plain_kernel_set() { return plain_set; }

int fast_kernel_set_count() {
  static const int count = runnable_fast_sets();
  return count;
}

// index runs from 0 to fast_kernel_set_count() - 1 and is not checked here.
const kernel_set& fast_kernel_set(int index) { return fast_sets[index]; }

// The static reference is bound on the first call, which C++ makes safe between threads, and every
// later call gets the same set.
const kernel_set& active_kernel_set() {
  static const kernel_set& set = choose();
  return set;
}

// This function and those below pass their arguments on unchanged, so callers need not know which
// set runs.
void produit(const double* a, const int& lda, const double* b, const int& ldb, double* c,
             const int& ldc, const int& nr, const int& nk, const int& nc) {
  active_kernel_set().produit(a, lda, b, ldb, c, ldc, nr, nk, nc);
}

void gaussj(double* a, const int& n, const int& ld) { active_kernel_set().gaussj(a, n, ld); }

bool gaussj_try(double* a, const int& n, const int& ld, int* unpivoted) {
  return active_kernel_set().gaussj_try(a, n, ld, unpivoted);
}

void tred2(double* a, const int& n, const int& ld, double* d, double* e) {
  active_kernel_set().tred2(a, n, ld, d, e);
}

void tred2_values(double* a, const int& n, const int& ld, double* d, double* e) {
  active_kernel_set().tred2_values(a, n, ld, d, e);
}

bool tqli_values_try(double* d, double* e, const int& n) {
  return active_kernel_set().tqli_values_try(d, e, n);
}

void tqli(double* d, double* e, const int& n, const int& ld, double* z) {
  active_kernel_set().tqli(d, e, n, ld, z);
}

bool tqli_try(double* d, double* e, const int& n, const int& ld, double* z) {
  return active_kernel_set().tqli_try(d, e, n, ld, z);
}

void svdcmp(const int& m, const int& n, double* a, double* v, double* w, double* t,
            const int& ld) {
  active_kernel_set().svdcmp(m, n, a, v, w, t, ld);
}

bool svdcmp_try(const int& m, const int& n, double* a, double* v, double* w, double* t,
                const int& ld) {
  return active_kernel_set().svdcmp_try(m, n, a, v, w, t, ld);
}
