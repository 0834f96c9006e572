// The fast kernels compiled for AVX2, only ever called when the processor has it. The
// target names AVX2 alone, not FMA: a product and a sum stay two roundings, exactly as
// in the baseline build. The library headers are included before the target changes, so
// no inline function of theirs is compiled here for AVX2; the vector helpers of simd.h
// are included after it, inside this set's namespace. Compiled only on x86-64 (see
// fast.h); elsewhere this file is empty.
#include <algorithm>
#include <cstddef>
#include <cmath>

#include "kernels/fast.h"
#include "kernels/limits.h"
#include "kernels/run_control.h"
#include "kernels/scratch.h"
#include "kernels/svd.h"
#include "kernels/threads.h"

#if CANORDO_AVX2_SET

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
#else
#pragma GCC pop_options
#endif

#endif  // CANORDO_AVX2_SET
