/*
 * Each thread keeps one vector per slot, which grows on demand and hands out its raw storage.
 */
#include "kernels/scratch.h"

#include <vector>

namespace {

thread_local std::vector<double> slots[scratch_slot_count];

}  // namespace

void* kernel_scratch(scratch_slot slot, std::size_t bytes) {
  std::vector<double>& v = slots[slot];
  const std::size_t count = (bytes + sizeof(double) - 1) / sizeof(double);
  if (v.size() < count) {
    // Emptied first, so that regrowth copies no old values.
    v.clear();
    v.shrink_to_fit();
    v.resize(count);
  }
  return v.data();
}
