// Writes a seeded data file for the whole-run benchmarks: n p m on the first line,
// then per object its p abundances (non-negative integers) and m explanatory values.
// Every row and every column of Y holds at least one positive count, so that both
// the RDA and the CCA preparations accept the table. The generator is splitmix64,
// so the file is the same on every machine and every run.
//   usage: canordo_gendata n p m seed > file
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::uint64_t state;

std::uint64_t next() {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// An integer in 0..k-1 (the slight bias of the modulo does not matter here).
int below(int k) { return static_cast<int>(next() % static_cast<std::uint64_t>(k)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: canordo_gendata n p m seed\n", stderr);
    return 2;
  }
  const int n = std::atoi(argv[1]), p = std::atoi(argv[2]), m = std::atoi(argv[3]);
  state = std::strtoull(argv[4], nullptr, 10);
  if (n < 2 || p < 2 || m < 0 || m >= n) {
    std::fputs("canordo_gendata: need n >= 2, p >= 2, 0 <= m < n\n", stderr);
    return 2;
  }

  // Abundances: about half zeros, the rest 1..40; then one forced count per row and
  // per column so that none is empty.
  std::vector<int> y(static_cast<std::size_t>(n) * p);
  for (int& v : y) v = below(2) == 0 ? 0 : 1 + below(40);
  for (int i = 0; i < n; ++i) y[static_cast<std::size_t>(i) * p + i % p] += 1;
  for (int j = 0; j < p; ++j) y[static_cast<std::size_t>(j % n) * p + j] += 1;

  std::printf("%d %d %d\n", n, p, m);
  std::string line;
  char buf[32];
  for (int i = 0; i < n; ++i) {
    line.clear();
    for (int j = 0; j < p; ++j) {
      std::snprintf(buf, sizeof buf, j ? " %d" : "%d", y[static_cast<std::size_t>(i) * p + j]);
      line += buf;
    }
    // Explanatory values: 0.000 to 99.999, three decimals.
    for (int k = 0; k < m; ++k) {
      std::snprintf(buf, sizeof buf, " %d.%03d", below(100), below(1000));
      line += buf;
    }
    line += '\n';
    std::fputs(line.c_str(), stdout);
  }
  return 0;
}
