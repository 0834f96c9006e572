// xoshiro256** seeded by splitmix64, bounded integers by rejection, Fisher-Yates shuffle;
// the exact definitions are in the header.
#include "analysis/random.h"

namespace {

constexpr std::uint64_t golden_gamma = 0x9e3779b97f4a7c15ULL;

// r must lie in 1..63, since a shift by 64 is undefined.
std::uint64_t rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

}  // namespace

std::uint64_t splitmix64_mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::uint64_t xoshiro256ss::next() {
  const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
  const std::uint64_t t = s[1] << 17;
  // These updates run in place, so their order matters: s[1] and s[0] take in the already changed
  // s[2] and s[3].
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = rotl(s[3], 45);
  return result;
}

// bound must not be 0. For bound 10 the threshold is 6: draws 0..5 are rejected, leaving a
// multiple of 10 values, so each remainder is equally likely.
std::uint64_t xoshiro256ss::below(std::uint64_t bound) {
  // (2^64 - bound) mod bound, in 64-bit arithmetic.
  const std::uint64_t threshold = (0 - bound) % bound;
  for (;;) {
    const std::uint64_t x = next();
    if (x >= threshold) return x % bound;
  }
}

// k counts from 1 and takes counters 4k-3..4k (5..8 for k = 2), so any permutation can be
// generated without the earlier ones.
xoshiro256ss permutation_stream(std::uint64_t seed, std::uint64_t k) {
  xoshiro256ss g;
  const std::uint64_t first = 4 * (k - 1) + 1;
  for (int j = 0; j < 4; ++j) g.s[j] = splitmix64_mix(seed + (first + j) * golden_gamma);
  return g;
}

void random_permutation(std::uint64_t seed, std::uint64_t k, int n, int* perm) {
  for (int i = 0; i < n; ++i) perm[i] = i;
  xoshiro256ss g = permutation_stream(seed, k);
  for (int i = n - 1; i >= 1; --i) {
    const int j = static_cast<int>(g.below(static_cast<std::uint64_t>(i) + 1));
    const int t = perm[i];
    perm[i] = perm[j];
    perm[j] = t;
  }
}
