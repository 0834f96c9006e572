// Work arrays of the kernels: one set per thread, grown to the largest size asked for and
// kept for the next call. A kernel sizes its scratch from its arguments, allocates only
// when a larger problem comes, and two threads never share a work array.
#pragma once

#include <cstddef>

enum scratch_slot {
  scratch_gaussj_index,   // gaussj: pivot counts, rows and columns
  scratch_gaussj_factor,  // gaussj: the pivot column before an elimination
  scratch_reflections,    // tred2 and svdcmp: rows of reflections taken in a batch
  scratch_queue_a,        // rotations waiting for a matrix (tqli, svdcmp's U)
  scratch_queue_v,        // rotations waiting for svdcmp's V
  scratch_slot_count
};

// At least bytes bytes, aligned for a double, owned by the calling thread, valid until the
// next call for the same slot on the same thread. The contents are unspecified.
void* kernel_scratch(scratch_slot slot, std::size_t bytes);

inline double* scratch_doubles(scratch_slot slot, std::size_t count) {
  return static_cast<double*>(kernel_scratch(slot, count * sizeof(double)));
}
inline int* scratch_ints(scratch_slot slot, std::size_t count) {
  return static_cast<int*>(kernel_scratch(slot, count * sizeof(int)));
}
