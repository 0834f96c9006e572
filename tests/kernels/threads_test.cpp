// The kernels called from several threads at once: each thread keeps its own queues and
// work arrays, so every result is the same bits as when one thread computes it alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kernels/gaussj.h"
#include "kernels/kernel_checks.h"
#include "kernels/produit.h"
#include "kernels/svd.h"
#include "kernels/threads.h"
#include "kernels/tridiag.h"

namespace {

using kernel_checks::matrix;

constexpr int ld = 261;

// Every kernel on one table: its cross-product, the eigenvectors of that, the SVD of the
// table and the inverse of the cross-product; all outputs in one vector.
std::vector<double> analyse(const matrix& table) {
  const int m = table.m, n = table.n;
  matrix t(n, m, ld);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= m; ++i) t(j, i) = table(i, j);
  matrix c(n, n, ld);
  produit(t.data(), ld, table.a.data(), ld, c.data(), ld, n, m, n);
  matrix inverse = c;
  gaussj(inverse.data(), n, ld);
  matrix z = c;
  std::vector<double> d(n), e(n);
  tred2(z.data(), n, ld, d.data(), e.data());
  tqli(d.data(), e.data(), n, ld, z.data());
  matrix u = table, v(n, n, ld);
  std::vector<double> w(n), s(n);
  svdcmp(m, n, u.data(), v.data(), w.data(), s.data(), ld);
  std::vector<double> out;
  for (const std::vector<double>* x : {&c.a, &inverse.a, &z.a, &d, &u.a, &v.a, &w})
    out.insert(out.end(), x->begin(), x->end());
  return out;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Two application threads at once, while the kernels may use a pool of four: one call
// gets the pool, the other runs on its own thread; neither waits for the other.
TEST(kernel_threads, two_threads_at_once_give_the_one_thread_bits) {
  const int before = kernel_threads();
  set_kernel_threads(4);
  kernel_checks::reset_random();
  // Orders whose queues fill and flush many times, and whose work arrays differ in size,
  // so that a shared array would be overwritten under the other thread.
  // The first large enough that the kernels share their work when they get the pool.
  auto random = [](int m, int n) {
    matrix x(m, n, ld);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= m; ++i) x(i, j) = kernel_checks::uniform();
    return x;
  };
  const matrix first_at_ld = random(260, 230);
  const matrix second = random(150, 120);

  const std::vector<double> want_first = analyse(first_at_ld);
  const std::vector<double> want_second = analyse(second);
  for (int round = 0; round < 3; ++round) {
    std::vector<double> got_first, got_second;
    std::thread a([&] { got_first = analyse(first_at_ld); });
    std::thread b([&] { got_second = analyse(second); });
    a.join();
    b.join();
    EXPECT_TRUE(same_bits(want_first, got_first)) << "first table, round " << round;
    EXPECT_TRUE(same_bits(want_second, got_second)) << "second table, round " << round;
  }
  set_kernel_threads(before);
}

TEST(kernel_threads, setting_the_number_of_threads) {
  const int before = kernel_threads();
  EXPECT_GE(before, 1);
  set_kernel_threads(3);
  EXPECT_EQ(kernel_threads(), 3);
  set_kernel_threads(0);  // below one counts as one
  EXPECT_EQ(kernel_threads(), 1);
  set_kernel_threads(before);
  EXPECT_EQ(kernel_threads(), before);
}

}  // namespace
