// Random permutations that are the same on every machine, for every number of threads.
//
// Generator: xoshiro256** (Blackman and Vigna, 2018), 64-bit outputs, state four 64-bit
// words s0..s3. One step, all arithmetic modulo 2^64, rotl(x, r) = (x << r) | (x >> (64 - r)):
//     result = rotl(s1 * 5, 7) * 9
//     t = s1 << 17;  s2 ^= s0;  s3 ^= s1;  s1 ^= s2;  s0 ^= s3;  s2 ^= t;  s3 = rotl(s3, 45)
//
// Seeding: splitmix64 (Steele, Lea and Flood, 2014). Its i-th output (i = 1, 2, ...) from the
// seed S is mix(S + i * 0x9e3779b97f4a7c15), where
//     mix(z): z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
//             return z ^ (z >> 31)
// The stream of permutation k (k = 1, 2, ...) starts from s0..s3 = the splitmix64 outputs
// 4(k - 1) + 1 .. 4k of the seed, so each permutation depends on the seed and k alone.
//
// Bounded integers: an integer uniform in 0..b-1 (b >= 1) takes outputs x until
// x >= (2^64 - b) mod b and returns x mod b. Rejecting the low remainder removes the bias
// of a plain modulo.
//
// Shuffle: Fisher and Yates. Start from the identity 0, 1, ..., n-1; for i = n-1 down to 1,
// draw j uniform in 0..i and swap entries i and j.
#pragma once

#include <cstdint>

// The splitmix64 output mixing function above.
std::uint64_t splitmix64_mix(std::uint64_t z);

struct xoshiro256ss {
  std::uint64_t s[4];
  // The next 64-bit output.
  std::uint64_t next();
  // Uniform in 0..bound-1, without bias; bound >= 1.
  std::uint64_t below(std::uint64_t bound);
};

// The generator of permutation k of the seed (k >= 1).
xoshiro256ss permutation_stream(std::uint64_t seed, std::uint64_t k);

// Permutation k of 0..n-1 for the seed, by the Fisher-Yates shuffle: perm[i] is the
// original index placed at position i. perm has n elements.
void random_permutation(std::uint64_t seed, std::uint64_t k, int n, int* perm);
