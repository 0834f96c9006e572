// The fast kernels for the baseline x86-64 instruction set (SSE2): each four-double
// vector of the kernels becomes two SSE2 registers.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "kernels/run_control.h"
#include "kernels/fast.h"
#include "kernels/svd.h"

// The kernels pass vectors only between inlined functions (see simd.h).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace fast_baseline {
#include "kernels/simd.h"
#include "kernels/fast_produit.inc"
#include "kernels/fast_rotations.inc"
#include "kernels/fast_tridiag.inc"
#include "kernels/fast_svd.inc"
#include "kernels/fast_gaussj.inc"
}  // namespace fast_baseline
