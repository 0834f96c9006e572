// The generator of the permutations: known outputs, no bias, uniform shuffles, and the
// permutations pinned so that a change of the algorithm shows.
#include "analysis/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

TEST(random, known_outputs) {
  // splitmix64 from the seed 0: its first output.
  EXPECT_EQ(splitmix64_mix(0x9e3779b97f4a7c15ULL), 0xe220a8397b1dcdafULL);
  // xoshiro256** from the state 1, 2, 3, 4: the first outputs, worked by hand from the
  // definition (rotl(2 * 5, 7) * 9 = 11520, then s1 = 0 gives 0).
  xoshiro256ss g{{1, 2, 3, 4}};
  EXPECT_EQ(g.next(), 11520u);
  EXPECT_EQ(g.next(), 0u);
  // Permutation k starts from splitmix64 outputs 4(k - 1) + 1 .. 4k of the seed.
  const xoshiro256ss k2 = permutation_stream(7, 2);
  for (int j = 0; j < 4; ++j)
    EXPECT_EQ(k2.s[j], splitmix64_mix(7 + (5u + j) * 0x9e3779b97f4a7c15ULL));
}

TEST(random, pinned_permutations) {
  // Fixed forever: a second implementation written from the header's description alone
  // gives these.
  std::vector<int> perm(10);
  random_permutation(2011, 1, 10, perm.data());
  EXPECT_EQ(perm, (std::vector<int>{1, 8, 5, 7, 3, 2, 4, 6, 0, 9}));
  random_permutation(2011, 999, 10, perm.data());
  EXPECT_EQ(perm, (std::vector<int>{3, 8, 0, 5, 2, 6, 7, 4, 9, 1}));
}

TEST(random, bounded_integers_without_bias) {
  // A bound just above 2^63 makes a modulo take the low half twice as often.
  xoshiro256ss g = permutation_stream(1, 1);
  const std::uint64_t bound = (1ULL << 63) + (1ULL << 62);
  int low = 0;
  const int draws = 40000;
  for (int i = 0; i < draws; ++i) {
    const std::uint64_t x = g.below(bound);
    ASSERT_LT(x, bound);
    if (x < bound / 2) ++low;
  }
  EXPECT_NEAR(low / static_cast<double>(draws), 0.5, 0.02);  // a modulo gives 0.667
  EXPECT_EQ(g.below(1), 0u);
}

TEST(random, shuffles_uniform_over_permutations) {
  // 4! = 24 orders, 48000 permutations: each expected 2000 times, sd about 44.
  std::map<std::vector<int>, int> seen;
  std::vector<int> perm(4);
  for (int k = 1; k <= 48000; ++k) {
    random_permutation(12345, k, 4, perm.data());
    ++seen[perm];
  }
  ASSERT_EQ(seen.size(), 24u);
  for (const auto& [order, count] : seen) EXPECT_NEAR(count, 2000, 250);
  // Every permutation is a permutation.
  std::vector<int> big(1000);
  random_permutation(3, 17, 1000, big.data());
  std::sort(big.begin(), big.end());
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(big[i], i);
}
