// The tile sets: the loops of permtest_tiles.inc compiled once for each. The x86 targets
// name AVX2, then AVX-512F with it, never FMA (and the build forbids contraction), so a
// product and a sum stay two roundings in every set.
#include "analysis/permtest_tiles.h"

#include <algorithm>
#include <atomic>

#include "kernels/fast.h"

// Rows of a block: a tile of sums stays in registers while i runs through it.
constexpr int tile_rows = 256;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tiles_baseline {
#define CANORDO_TILE_WIDE 0
#define CANORDO_TILE_NARROW 1
#include "analysis/permtest_tiles.inc"
#undef CANORDO_TILE_NARROW
#undef CANORDO_TILE_WIDE
}  // namespace tiles_baseline

#if CANORDO_AVX2_SET
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace tiles_avx2 {
#define CANORDO_TILE_WIDE 0
#include "analysis/permtest_tiles.inc"
#undef CANORDO_TILE_WIDE
}  // namespace tiles_avx2
#if defined(__clang__)
#pragma clang attribute pop
#pragma clang attribute push(__attribute__((target("avx2,avx512f"))), apply_to = function)
#else
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("avx2,avx512f")
#endif
namespace tiles_avx512 {
#define CANORDO_TILE_WIDE 1
#include "analysis/permtest_tiles.inc"
#undef CANORDO_TILE_WIDE
}  // namespace tiles_avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif  // CANORDO_AVX2_SET

#pragma GCC diagnostic pop

namespace {

const tile_set sets[] = {
    {"baseline", tiles_baseline::product, tiles_baseline::solve_lower},
#if CANORDO_AVX2_SET
    {"avx2", tiles_avx2::product, tiles_avx2::solve_lower},
    {"avx512", tiles_avx512::product, tiles_avx512::solve_lower},
#endif
};

int runnable() {
#if CANORDO_AVX2_SET
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2")) return 1;
  return __builtin_cpu_supports("avx512f") ? 3 : 2;
#else
  return 1;
#endif
}

std::atomic<int> chosen{-1};

}  // namespace

int tile_set_count() {
  static const int count = runnable();
  return count;
}

const tile_set& tile_set_at(int index) { return sets[index]; }

const tile_set& active_tile_set() {
  const int k = chosen.load(std::memory_order_relaxed);
  return sets[k >= 0 && k < tile_set_count() ? k : tile_set_count() - 1];
}

void use_tile_set(int index) { chosen.store(index); }
