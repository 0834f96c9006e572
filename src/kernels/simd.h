// Four doubles side by side, for the fast kernels. Every lane is rounded exactly as the
// scalar operation on it would be: a lane-wise product or sum is the IEEE product or
// sum, and the build never fuses a multiply with an add, so a loop that gives each
// element its own sequence of operations gets the same bits however wide it runs.
// The type is a GCC vector extension (which clang shares); a translation unit compiled for AVX2 makes it
// one register, the baseline build two SSE2 registers. Each fast translation unit
// includes this header inside its own namespace, after it has chosen its instruction set,
// so that the helpers are compiled (and their vectors lowered) for that set.
#pragma once

// Every function here is inlined into its caller, whose instruction set decides how a
// vector travels; no vector ever crosses a call, so the compiler's ABI note does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace simd {

typedef double v4 __attribute__((vector_size(32)));
// The same vector at any address: the matrices have an odd leading dimension.
typedef double v4u __attribute__((vector_size(32), aligned(8), may_alias));

__attribute__((always_inline)) inline v4 load(const double* p) {
  return *reinterpret_cast<const v4u*>(p);
}
__attribute__((always_inline)) inline void store(double* p, const v4& x) {
  *reinterpret_cast<v4u*>(p) = x;
}
// A hint that the doubles from p + offset to p + offset + count - 1 (count <= 16) will be
// read soon: the cache lines of the first and the last. It moves no value, and the
// address is formed as an integer, so it may lie past the data.
__attribute__((always_inline)) inline void prefetch(const double* p, long offset, int count) {
  const unsigned long at = reinterpret_cast<unsigned long>(p) + offset * sizeof(double);
  __builtin_prefetch(reinterpret_cast<const void*>(at));
  __builtin_prefetch(reinterpret_cast<const void*>(at + (count - 1) * sizeof(double)));
}

__attribute__((always_inline)) inline v4 splat(double x) { return v4{x, x, x, x}; }

// The rows of the 4 x 4 block whose columns are c0..c3: on return r_k holds element k of
// each column, in column order. Moves values only.
__attribute__((always_inline)) inline void transpose(const v4& c0, const v4& c1, const v4& c2,
                                                     const v4& c3, v4& r0, v4& r1, v4& r2,
                                                     v4& r3) {
  const v4 t0 = __builtin_shufflevector(c0, c1, 0, 4, 2, 6);
  const v4 t1 = __builtin_shufflevector(c0, c1, 1, 5, 3, 7);
  const v4 t2 = __builtin_shufflevector(c2, c3, 0, 4, 2, 6);
  const v4 t3 = __builtin_shufflevector(c2, c3, 1, 5, 3, 7);
  r0 = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  r1 = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  r2 = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  r3 = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

}  // namespace simd

#pragma GCC diagnostic pop
