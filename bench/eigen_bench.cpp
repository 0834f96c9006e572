// The symmetric eigensolver at large orders, where the whole-run tables spend most of
// their time: tred2 and tqli (the fast kernels) on a seeded random symmetric matrix,
// leading dimension equal to the order, with a given number of threads.
//
//   eigen_bench ORDER THREADS [REPETITIONS [WIDTH]]
//
// Prints the median wall time of each routine over the repetitions (default 5) and a
// checksum of the eigenvalues, which must not change with the number of threads or the
// width. WIDTH 4 keeps the AVX2 kernels to vectors of four doubles on a processor that
// has AVX-512F (see kernels/wide_vectors.h); the default is what the program uses.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kernels/threads.h"
#include "kernels/tridiag.h"
#include "kernels/wide_vectors.h"

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: eigen_bench ORDER THREADS [REPETITIONS [WIDTH]]\n");
    return 2;
  }
  const int n = std::atoi(argv[1]);
  const int threads = std::atoi(argv[2]);
  const int reps = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  if (argc > 4 && std::atoi(argv[4]) == 4) set_wide_vectors(false);
  if (n < 1) return 2;
  set_kernel_threads(threads);
  const long ld = n;
  // The lower triangle, uniform in [-0.5, 0.5) from a 64-bit linear congruential generator.
  std::vector<double> x(static_cast<std::size_t>(ld) * n, 0.0);
  std::uint64_t state = 12345;
  for (int j = 0; j < n; ++j)
    for (int i = j; i < n; ++i) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      x[j * ld + i] = static_cast<double>(state >> 11) * 0x1.0p-53 - 0.5;
    }
  std::vector<double> a, d(n), e(n), t_tred2, t_tqli;
  double checksum = 0.0;
  for (int r = 0; r < reps; ++r) {
    a = x;
    auto t0 = std::chrono::steady_clock::now();
    tred2(a.data(), n, n, d.data(), e.data());
    t_tred2.push_back(seconds_since(t0));
    t0 = std::chrono::steady_clock::now();
    tqli(d.data(), e.data(), n, n, a.data());
    t_tqli.push_back(seconds_since(t0));
    checksum = 0.0;
    for (int i = 0; i < n; ++i) checksum += d[i] * (i + 1);
  }
  std::printf(
      "order %d, %d threads%s: tred2 %.3f s, tqli %.3f s (medians of %d); checksum %.17g\n", n,
      threads, wide_vectors_available() && !(argc > 4 && std::atoi(argv[4]) == 4) ? ", wide" : "",
      median(t_tred2), median(t_tqli), reps, checksum);
  return 0;
}
