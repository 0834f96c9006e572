// The fast kernels for the baseline instruction set of the target: on x86-64 (SSE2) each
// four-double vector of the kernels becomes two SSE2 registers; elsewhere the compiler
// lowers the generic vectors to what the processor has.
#include <algorithm>
#include <cstddef>
#include <cmath>

#include "kernels/fast.h"
#include "kernels/limits.h"
#include "kernels/run_control.h"
#include "kernels/scratch.h"
#include "kernels/svd.h"
#include "kernels/threads.h"

// The kernels pass vectors only between inlined functions (see simd.h).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace fast_baseline {
#include "kernels/simd.h"
#include "kernels/fast_produit.inc"
#include "kernels/sweeps.inc"
#include "kernels/fast_rotations.inc"
#include "kernels/fast_tridiag.inc"
#include "kernels/fast_svd.inc"
#include "kernels/fast_gaussj.inc"
}  // namespace fast_baseline
