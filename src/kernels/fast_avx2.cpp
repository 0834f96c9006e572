// The fast kernels compiled for AVX2, only ever called when the processor has it. The
// target names AVX2 alone, not FMA: a product and a sum stay two roundings, exactly as
// in the baseline build. The library headers are included before the target changes, so
// no inline function of theirs is compiled here for AVX2; the vector helpers of simd.h
// are included after it, inside this set's namespace. Compiled only on x86-64 (see
// fast.h); elsewhere only the switch of wide_vectors.h is here, always off.
//
// On a processor that also has AVX-512F and AVX-512VL the rotations of the queue
// (fast_rotations.inc) and the fused passes of tred2's accumulation go through a copy of
// their loops compiled for it, with vectors of eight doubles: the same operations on each
// element, twice as many lanes per instruction; tred2's one-thread reduction pass keeps
// its four-double vectors there and gains the 32 registers, where its eight columns'
// operands no longer fit 16. The target adds AVX-512F and VL alone, still without fused
// multiply-add. The copy is chosen once, at start-up (install_wide).
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cmath>

#include "kernels/fast.h"
#include "kernels/limits.h"
#include "kernels/run_control.h"
#include "kernels/scratch.h"
#include "kernels/svd.h"
#include "kernels/threads.h"
#include "kernels/wide_vectors.h"

#if CANORDO_AVX2_SET

#define CANORDO_WIDE_VECTORS 1

// The kernels pass vectors only between inlined functions (see simd.h).
#pragma GCC diagnostic ignored "-Wpsabi"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace fast_avx2 {
#include "kernels/simd.h"
#include "kernels/fast_produit.inc"
#include "kernels/sweeps.inc"
#include "kernels/fast_rotations.inc"
#include "kernels/fast_tridiag.inc"
#include "kernels/fast_svd.inc"
#include "kernels/fast_gaussj.inc"
}  // namespace fast_avx2

#if defined(__clang__)
#pragma clang attribute pop
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512vl"))), apply_to = function)
#else
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512vl")
#endif

namespace fast_avx2 {
namespace {
namespace rows_wide {
typedef double rv __attribute__((vector_size(64)));
typedef double rvu __attribute__((vector_size(64), aligned(8), may_alias));
constexpr int rl = 8;
__attribute__((always_inline)) inline rv rload(const double* p) {
  return *reinterpret_cast<const rvu*>(p);
}
__attribute__((always_inline)) inline void rstore(double* p, const rv& x) {
  *reinterpret_cast<rvu*>(p) = x;
}
__attribute__((always_inline)) inline rv rsplat(double x) { return rv{x, x, x, x, x, x, x, x}; }
#include "kernels/fast_rotation_apply.inc"
#include "kernels/fast_accumulate_apply.inc"
#include "kernels/fast_reduction_pass.inc"
}  // namespace rows_wide

}  // namespace
}  // namespace fast_avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace fast_avx2 {
namespace {
bool install_wide() {
  __builtin_cpu_init();
  const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
  wide_apply = has ? &rows_wide::apply_range : nullptr;
  wide_accumulate = has ? &rows_wide::accumulate_blocks : nullptr;
  wide_matvec = has ? &rows_wide::tred2_matvec : nullptr;
  return true;
}
[[maybe_unused]] const bool wide_installed = install_wide();
}  // namespace
}  // namespace fast_avx2

bool wide_vectors_available() { return fast_avx2::wide_apply != nullptr; }
void set_wide_vectors(bool on) { fast_avx2::wide_wanted.store(on); }

#else  // CANORDO_AVX2_SET

bool wide_vectors_available() { return false; }
void set_wide_vectors(bool) {}

#endif  // CANORDO_AVX2_SET
