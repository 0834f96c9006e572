// The fast kernels against the plain loops, bit for bit: every output array, compared
// with memcmp over its whole storage (so a stray write outside the result block shows
// too), for each instruction set the processor runs. Inputs are fixed-seed random
// matrices of the shapes the program gives the kernels: cross-products of wide and tall
// tables, the tables themselves and their transposes, rank-deficient and structured
// cases, every order from 1 to 60 and the capacity order 500.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kernels/fast.h"
#include "kernels/gaussj.h"
#include "kernels/kernel_checks.h"
#include "kernels/produit.h"
#include "kernels/svd.h"
#include "kernels/threads.h"
#include "kernels/tridiag.h"
#include "kernels/wide_vectors.h"

namespace {

using kernel_checks::matrix;
using kernel_checks::uniform;

// Every fast set this processor runs.
std::vector<kernel_set> kernel_sets() {
  std::vector<kernel_set> sets;
  for (int i = 0; i < fast_kernel_set_count(); ++i) sets.push_back(fast_kernel_set(i));
  return sets;
}

// Where the arrays differ first, or "" when they are the same bits.
std::string first_difference(const std::vector<double>& want, const std::vector<double>& got,
                             int ld) {
  if (want.size() == got.size() &&
      std::memcmp(want.data(), got.data(), want.size() * sizeof(double)) == 0)
    return "";
  for (std::size_t p = 0; p < want.size() && p < got.size(); ++p)
    if (std::memcmp(&want[p], &got[p], sizeof(double)) != 0)
      return "first at (" + std::to_string(p % ld + 1) + ", " + std::to_string(p / ld + 1) +
             "): " + std::to_string(want[p]) + " plain, " + std::to_string(got[p]) + " fast";
  return "sizes differ";
}

#define EXPECT_SAME_BITS(want, got, ld, what) \
  EXPECT_EQ(first_difference(want, got, ld), "") << what

// Storage of ld x cols doubles filled with a marker, so that the parts a kernel must not
// write are compared too.
matrix storage(int rows, int cols, int ld) {
  matrix x(rows, cols, ld);
  for (double& v : x.a) v = -7.25;
  return x;
}

matrix random_table(int rows, int cols, int ld) {
  matrix x = storage(rows, cols, ld);
  for (int j = 1; j <= cols; ++j)
    for (int i = 1; i <= rows; ++i) x(i, j) = uniform();
  return x;
}

// Non-negative counts with many zeros, centred by column: the analysed matrix of a PCA.
matrix centred_counts(int rows, int cols, int ld) {
  matrix x = storage(rows, cols, ld);
  for (int j = 1; j <= cols; ++j) {
    double mean = 0.0;
    for (int i = 1; i <= rows; ++i) {
      const double u = uniform();
      x(i, j) = u < 0.0 ? 0.0 : std::floor(40.0 * u);
      mean += x(i, j);
    }
    mean /= rows;
    for (int i = 1; i <= rows; ++i) x(i, j) -= mean;
  }
  return x;
}

// A table of rank r: the product of random rows x r and r x cols factors.
matrix low_rank(int rows, int cols, int r, int ld) {
  const matrix f = random_table(rows, r, rows), g = random_table(r, cols, r);
  matrix x = storage(rows, cols, ld);
  for (int j = 1; j <= cols; ++j)
    for (int i = 1; i <= rows; ++i) {
      double s = 0.0;
      for (int k = 1; k <= r; ++k) s += f(i, k) * g(k, j);
      x(i, j) = s;
    }
  return x;
}

matrix transposed(const matrix& x, int ld) {
  matrix t = storage(x.n, x.m, ld);
  for (int j = 1; j <= x.n; ++j)
    for (int i = 1; i <= x.m; ++i) t(j, i) = x(i, j);
  return t;
}

// D'D (tall, p x p) or DD' (wide, n x n), formed by the plain product as the program does.
matrix cross_product(const matrix& d, int ld) {
  const bool wide = d.m < d.n;
  const matrix z = transposed(d, ld);
  const int order = wide ? d.m : d.n;
  matrix c = storage(order, order, ld);
  if (wide)
    plain::produit(d.a.data(), ld, z.a.data(), ld, c.data(), ld, d.m, d.n, d.m);
  else
    plain::produit(z.a.data(), ld, d.a.data(), ld, c.data(), ld, d.n, d.m, d.n);
  return c;
}

struct table_case {
  std::string what;
  matrix d;
};

// Tables of the program's shapes; each is analysed as it is and through its transpose.
std::vector<table_case> tables() {
  kernel_checks::reset_random();
  std::vector<table_case> cases;
  for (int n = 1; n <= 60; ++n)
    cases.push_back({"square " + std::to_string(n), random_table(n, n, 100)});
  for (int n : {2, 3, 7, 13, 31, 45, 60})
    for (int p : {1, 4, 9, 17, 30, 59}) {
      if (n == p) continue;
      cases.push_back({"counts " + std::to_string(n) + " x " + std::to_string(p),
                       centred_counts(n, p, 100)});
    }
  cases.push_back({"rank 3 of 40 x 25", low_rank(40, 25, 3, 100)});
  cases.push_back({"rank 5 of 20 x 50", low_rank(20, 50, 5, 100)});
  matrix holes = random_table(30, 20, 100);
  for (int i = 1; i <= 30; ++i) holes(i, 4) = holes(i, 11) = 0.0;
  for (int j = 1; j <= 20; ++j) holes(7, j) = 0.0;
  cases.push_back({"zero rows and columns", holes});
  matrix signs = storage(12, 12, 100);  // zeros of both signs and exact small integers
  for (int j = 1; j <= 12; ++j)
    for (int i = 1; i <= 12; ++i) signs(i, j) = (i * j) % 5 == 0 ? -0.0 : double((i + j) % 4);
  cases.push_back({"signed zeros and integers", signs});
  return cases;
}

// The capacity shapes, with the program's leading dimension 500.
std::vector<table_case> capacity_tables() {
  kernel_checks::reset_random();
  return {{"counts 500 x 500", centred_counts(500, 500, 500)},
          {"counts 500 x 200", centred_counts(500, 200, 500)},
          {"counts 400 x 500", centred_counts(400, 500, 500)},
          {"rank 50 of 500 x 500", low_rank(500, 500, 50, 500)}};
}

// The rows x cols block of x in new storage of leading dimension ld, the rest the marker.
matrix relaid(const matrix& x, int rows, int cols, int ld) {
  matrix y = storage(rows, cols, ld);
  for (int j = 1; j <= cols; ++j)
    for (int i = 1; i <= rows; ++i) y(i, j) = x(i, j);
  return y;
}

void check_produit(const matrix& a, const matrix& b, int nr, int nk, int nc,
                   const std::string& what) {
  const int ld = a.ld;
  matrix want = storage(ld, ld, ld);
  plain::produit(a.a.data(), ld, b.a.data(), ld, want.data(), ld, nr, nk, nc);
  for (const kernel_set& k : kernel_sets()) {
    matrix got = storage(ld, ld, ld);
    k.produit(a.a.data(), ld, b.a.data(), ld, got.data(), ld, nr, nk, nc);
    EXPECT_SAME_BITS(want.a, got.a, ld, k.name << " produit, " << what);
  }
  // A, B and C each at its own leading dimension, tight to its rows or odd and larger:
  // the same bits in the block of C, in the plain loop and every set, and nothing written
  // outside it.
  const struct {
    int a, b, c;
  } leads[] = {{nr, nk, nr}, {nr + 3, nk + 1, nr + 2}};
  std::vector<kernel_set> sets = kernel_sets();
  sets.insert(sets.begin(), plain_kernel_set());
  for (const auto& l : leads) {
    const int lda = std::max(1, l.a), ldb = std::max(1, l.b), ldc = std::max(1, l.c);
    const matrix sa = relaid(a, nr, nk, lda), sb = relaid(b, nk, nc, ldb);
    const matrix block = relaid(want, nr, nc, ldc);
    for (const kernel_set& k : sets) {
      matrix got = storage(nr, nc, ldc);
      k.produit(sa.a.data(), lda, sb.a.data(), ldb, got.data(), ldc, nr, nk, nc);
      EXPECT_SAME_BITS(block.a, got.a, ldc,
                       k.name << " produit at lda " << lda << ", ldb " << ldb << ", ldc " << ldc
                              << ", " << what);
    }
  }
}

// The products the program forms: D'D and DD' (A the exact transpose of B, which the fast
// product takes as symmetric), D times a block of eigenvectors, and unrelated factors.
void produit_cases(const table_case& t) {
  const matrix& d = t.d;
  const int ld = d.ld, n = d.m, p = d.n;
  const matrix z = transposed(d, ld);
  check_produit(z, d, p, n, p, t.what + ": D'D");
  check_produit(d, z, n, p, n, t.what + ": DD'");
  matrix u = random_table(p, p, ld);
  const int naxes = std::max(1, std::min(n, p) / 2);
  check_produit(d, u, n, p, naxes, t.what + ": D U");
  check_produit(d, u, n, p, std::min(n, p), t.what + ": D U, all axes");
  // Nearly the transpose: one element differs, so the product must not be mirrored.
  matrix z2 = z;
  z2(p, n) += 1.0;
  check_produit(z2, d, p, n, p, t.what + ": almost D'D");
}

TEST(fast_kernels, produit_matches_the_plain_loop) {
  for (const table_case& t : tables()) produit_cases(t);
  for (const table_case& t : capacity_tables()) produit_cases(t);
  // No inner terms, and sizes of zero.
  const matrix a = random_table(9, 9, 100), b = random_table(9, 9, 100);
  check_produit(a, b, 9, 0, 7, "nk = 0");
  check_produit(a, b, 0, 9, 7, "nr = 0");
  check_produit(a, b, 9, 9, 0, "nc = 0");
}

// tred2 then tqli on the cross-product of a table: the matrix, d and e after each step.
void check_eigen(const matrix& c, const std::string& what) {
  const int ld = c.ld, n = c.m;
  matrix want = c;
  std::vector<double> wd(ld, 3.5), we(ld, 3.5);
  plain::tred2(want.data(), n, ld, wd.data(), we.data());
  const matrix want_q = want;
  const std::vector<double> want_d = wd, want_e = we;
  plain::tqli(wd.data(), we.data(), n, ld, want.data());
  for (const kernel_set& k : kernel_sets()) {
    matrix got = c;
    std::vector<double> gd(ld, 3.5), ge(ld, 3.5);
    k.tred2(got.data(), n, ld, gd.data(), ge.data());
    EXPECT_SAME_BITS(want_q.a, got.a, ld, k.name << " tred2 Q, " << what);
    EXPECT_SAME_BITS(want_d, gd, ld, k.name << " tred2 d, " << what);
    EXPECT_SAME_BITS(want_e, ge, ld, k.name << " tred2 e, " << what);
    // tqli from the plain tred2's output, so that a difference is pinned to one routine.
    got = want_q;
    gd = want_d;
    ge = want_e;
    k.tqli(gd.data(), ge.data(), n, ld, got.data());
    EXPECT_SAME_BITS(want.a, got.a, ld, k.name << " tqli eigenvectors, " << what);
    EXPECT_SAME_BITS(wd, gd, ld, k.name << " tqli eigenvalues, " << what);
    EXPECT_SAME_BITS(we, ge, ld, k.name << " tqli e, " << what);
  }
  // The eigenvalues alone, of every set and the plain loops: tred2's d and e and tqli's
  // eigenvalues, the same bits.
  std::vector<kernel_set> sets = kernel_sets();
  sets.push_back(plain_kernel_set());
  for (const kernel_set& k : sets) {
    matrix got = c;
    std::vector<double> gd(ld, 3.5), ge(ld, 3.5);
    k.tred2_values(got.data(), n, ld, gd.data(), ge.data());
    EXPECT_SAME_BITS(want_d, gd, ld, k.name << " tred2_values d, " << what);
    EXPECT_SAME_BITS(want_e, ge, ld, k.name << " tred2_values e, " << what);
    EXPECT_TRUE(k.tqli_values_try(gd.data(), ge.data(), n));
    EXPECT_SAME_BITS(wd, gd, ld, k.name << " tqli_values_try eigenvalues, " << what);
  }
  // Two problems at once, this one and another (its off-diagonal halved): each with the
  // bits it has alone.
  std::vector<double> d1 = want_d, e1 = want_e, d2 = want_d, e2 = want_e;
  for (double& x : e2) x = 0.5 * x;
  std::vector<double> alone_d = d2, alone_e = e2;
  const bool alone = plain::tqli_values_try(alone_d.data(), alone_e.data(), n);
  bool ok1 = false, ok2 = false;
  tqli_values_two(d1.data(), e1.data(), d2.data(), e2.data(), n, ok1, ok2);
  EXPECT_TRUE(ok1);
  EXPECT_EQ(ok2, alone);
  EXPECT_SAME_BITS(wd, d1, ld, "tqli_values_two, first, " << what);
  EXPECT_SAME_BITS(alone_d, d2, ld, "tqli_values_two, second, " << what);
}

TEST(fast_kernels, tred2_and_tqli_match_the_plain_loops) {
  for (const table_case& t : tables()) check_eigen(cross_product(t.d, t.d.ld), t.what);
  // Symmetric matrices that are not cross-products: random, diagonal (no sweep at all),
  // repeated eigenvalues, and rows with nothing left of the diagonal.
  kernel_checks::reset_random();
  for (int n : {1, 2, 3, 8, 9, 33, 64, 100}) {
    matrix s = storage(n, n, 100);
    for (int j = 1; j <= n; ++j)
      for (int i = j; i <= n; ++i) s(i, j) = s(j, i) = uniform();
    check_eigen(s, "random symmetric " + std::to_string(n));
  }
  matrix diag = storage(6, 6, 100);
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) diag(i, j) = i == j ? double(7 - i) : 0.0;
  check_eigen(diag, "diagonal");
  matrix twice = storage(10, 10, 100);
  for (int j = 1; j <= 10; ++j)
    for (int i = 1; i <= 10; ++i) twice(i, j) = (i == j ? 2.0 : 0.0) + (i + j == 11 ? 1.0 : 0.0);
  check_eigen(twice, "repeated eigenvalues");
  for (const table_case& t : capacity_tables()) check_eigen(cross_product(t.d, 500), t.what);
}

void check_svd(const matrix& x, const std::string& what) {
  const int ld = x.ld, m = x.m, n = x.n;
  matrix want = x, wv = storage(n, n, ld);
  std::vector<double> ww(ld, 3.5), wt(ld, 3.5);
  plain::svdcmp(m, n, want.data(), wv.data(), ww.data(), wt.data(), ld);
  for (const kernel_set& k : kernel_sets()) {
    matrix got = x, gv = storage(n, n, ld);
    std::vector<double> gw(ld, 3.5), gt(ld, 3.5);
    k.svdcmp(m, n, got.data(), gv.data(), gw.data(), gt.data(), ld);
    EXPECT_SAME_BITS(want.a, got.a, ld, k.name << " svdcmp U, " << what);
    EXPECT_SAME_BITS(wv.a, gv.a, ld, k.name << " svdcmp V, " << what);
    EXPECT_SAME_BITS(ww, gw, ld, k.name << " svdcmp w, " << what);
    EXPECT_SAME_BITS(wt, gt, ld, k.name << " svdcmp t, " << what);
  }
}

TEST(fast_kernels, svdcmp_matches_the_plain_loops) {
  for (const table_case& t : tables()) {
    // The program decomposes D when it is tall and D' when it is wide.
    if (t.d.m >= t.d.n)
      check_svd(t.d, t.what);
    else
      check_svd(transposed(t.d, t.d.ld), t.what + ", transposed");
  }
  // Fewer rows than columns, which the routine accepts too.
  kernel_checks::reset_random();
  check_svd(random_table(3, 8, 100), "3 x 8");
  check_svd(random_table(17, 40, 100), "17 x 40");
  for (const table_case& t : capacity_tables())
    check_svd(t.d.m >= t.d.n ? t.d : transposed(t.d, 500), t.what);
}

TEST(fast_kernels, gaussj_matches_the_plain_loop) {
  // The plain gaussj has the build's capacity as leading dimension: 100 here.
  constexpr int ld = 100;
  kernel_checks::reset_random();
  std::vector<matrix> cases;
  for (int n = 1; n <= 60; ++n) cases.push_back(random_table(n, n, ld));
  for (int n : {75, 99, 100}) cases.push_back(random_table(n, n, ld));
  // X'X of standardised explanatory variables, as the regression inverts it.
  for (int n : {2, 5, 30, 50}) {
    const int rows = std::min(3 * n, ld);
    const matrix x = random_table(rows, n, ld);
    matrix c = storage(n, n, ld);
    const matrix xt = transposed(x, ld);
    plain::produit(xt.a.data(), ld, x.a.data(), ld, c.data(), ld, n, rows, n);
    cases.push_back(c);
  }
  // Ties between candidate pivots: the last one in row order must win.
  matrix ties = storage(6, 6, ld);
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) ties(i, j) = ((i + 2 * j) % 3) - 1.0 + (i == j ? 4.0 : 0.0);
  cases.push_back(ties);
  matrix perm = storage(5, 5, ld);
  const int to[] = {3, 1, 5, 2, 4};
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 5; ++i) perm(i, j) = to[i - 1] == j ? 1.0 : 0.0;
  cases.push_back(perm);

  for (const matrix& c : cases) {
    const int n = c.m;
    matrix want = c;
    plain::gaussj(want.data(), n, ld);
    for (const kernel_set& k : kernel_sets()) {
      matrix got = c;
      k.gaussj(got.data(), n, ld);
      EXPECT_SAME_BITS(want.a, got.a, ld, k.name << " gaussj, order " << n);
    }
  }
}

}  // namespace

namespace {

// Orders above 512, where the batches, the queues and the work vectors of gaussj are
// sized from the arguments; an odd leading dimension above the order, as a program of
// larger capacity passes.
constexpr int large_ld = 1101;

TEST(fast_kernels, produit_and_eigen_match_the_plain_loops_above_order_512) {
  kernel_checks::reset_random();
  constexpr int ld = large_ld;
  const matrix wide = centred_counts(40, 1100, ld);
  check_produit(transposed(wide, ld), wide, 1100, 40, 1100, "D'D of 40 x 1100");
  check_produit(wide, random_table(1100, 700, ld), 40, 1100, 700, "D U, 40 x 1100");
  check_eigen(cross_product(centred_counts(620, 600, ld), ld), "D'D of counts 620 x 600");
}

TEST(fast_kernels, svdcmp_matches_the_plain_loops_above_order_512) {
  kernel_checks::reset_random();
  constexpr int ld = large_ld;
  check_svd(centred_counts(620, 600, ld), "counts 620 x 600");
  check_svd(centred_counts(1100, 60, ld), "counts 1100 x 60");
}

TEST(fast_kernels, gaussj_above_order_512) {
  constexpr int ld = large_ld;

  // gaussj: the same bits as the plain loop at order 520 (the plain row-wise loop takes
  // seconds beyond), and an inverse at order 1100, beyond the old fixed work arrays of
  // 1024 entries.
  kernel_checks::reset_random();
  for (int n : {520, 1100}) {
    matrix c = random_table(n, n, ld);
    for (int i = 1; i <= n; ++i) c(i, i) += 40.0;  // well away from singular
    matrix want = c;
    if (n <= 520) plain::gaussj(want.data(), n, ld);
    for (const kernel_set& k : kernel_sets()) {
      matrix got = c;
      k.gaussj(got.data(), n, ld);
      if (n <= 520) {
        EXPECT_SAME_BITS(want.a, got.a, ld, k.name << " gaussj, order " << n);
        continue;
      }
      // ||C X - I|| / (||C|| ||X|| n eps), with the product already checked above.
      matrix cx = storage(n, n, ld);
      k.produit(c.data(), ld, got.data(), ld, cx.data(), ld, n, n, n);
      for (int i = 1; i <= n; ++i) cx(i, i) -= 1.0;
      double r = 0.0, nc = 0.0, nx = 0.0;
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
          r += cx(i, j) * cx(i, j);
          nc += c(i, j) * c(i, j);
          nx += got(i, j) * got(i, j);
        }
      EXPECT_LT(std::sqrt(r) / (std::sqrt(nc) * std::sqrt(nx) * n * kernel_checks::eps),
                kernel_checks::threshold)
          << k.name << " gaussj, order " << n;
    }
  }
}

}  // namespace

namespace {

// Sets the kernels' threads for one scope, then goes back to the default.
struct kernel_threads_for_scope {
  int before = kernel_threads();
  explicit kernel_threads_for_scope(int n) { set_kernel_threads(n); }
  ~kernel_threads_for_scope() { set_kernel_threads(before); }
};

// Orders large enough that every kernel shares its work among threads: the results must
// be the plain loops' bits with any number of threads.
TEST(fast_kernels, match_the_plain_loops_with_several_threads) {
  constexpr int ld = 331;
  kernel_checks::reset_random();
  const matrix counts = centred_counts(330, 300, ld);
  const matrix wide = centred_counts(250, 330, ld);
  matrix c = random_table(300, 300, ld);
  for (int i = 1; i <= 300; ++i) c(i, i) += 20.0;
  matrix want_inverse = c;
  plain::gaussj(want_inverse.data(), 300, ld);
  // Blocks on the diagonal (rows 1-262, 263-290, 291-299, 300), so that rows with
  // nothing left of the diagonal come where the reduction keeps both triangles: the last
  // one (no reflection at the first step), and two that come after reflections.
  matrix apart = storage(300, 300, ld);
  const auto block = [](int i) { return (i >= 263) + (i >= 291) + (i >= 300); };
  for (int j = 1; j <= 300; ++j)
    for (int i = j; i <= 300; ++i)
      apart(i, j) = apart(j, i) = block(i) == block(j) ? uniform() : 0.0;
  for (int threads : {1, 2, 3, 7}) {
    kernel_threads_for_scope scope(threads);
    const std::string what = std::to_string(threads) + " threads: ";
    check_produit(transposed(counts, ld), counts, 300, 330, 300, what + "D'D of 330 x 300");
    check_produit(wide, transposed(wide, ld), 250, 330, 250, what + "DD' of 250 x 330");
    check_eigen(cross_product(counts, ld), what + "D'D of 330 x 300");
    check_eigen(apart, what + "symmetric 300 with rows apart");
    check_svd(counts, what + "330 x 300");
    check_svd(transposed(wide, ld), what + "330 x 250");
    for (const kernel_set& k : kernel_sets()) {
      matrix got = c;
      k.gaussj(got.data(), 300, ld);
      EXPECT_SAME_BITS(want_inverse.a, got.a, ld, what << k.name << " gaussj, order 300");
    }
  }
}

}  // namespace

namespace {

// tred2's accumulation and the queued rotations of tqli and svdcmp with the matrix at each
// position from a 64-byte boundary (the rows before the first boundary take their own
// path), on a leading
// dimension that keeps every column at that position and on an odd one, with the wide
// vectors of the AVX2 set on and off (wide_vectors.h), and with 1, 2, 7 and all threads.
// The orders are no multiple of the blocks of rows (16, 32) the application takes.
struct wide_vectors_for_scope {
  explicit wide_vectors_for_scope(bool on) { set_wide_vectors(on); }
  ~wide_vectors_for_scope() { set_wide_vectors(true); }
};

// x copied into storage whose element (1, 1) lies offset doubles past a 64-byte boundary;
// the storage before it is kept alive alongside.
struct placed {
  std::vector<double> buffer;
  double* a;
  placed(const matrix& x, int offset) : buffer(x.a.size() + 16) {
    const auto at = reinterpret_cast<std::uintptr_t>(buffer.data());
    const std::size_t first = (64 - at % 64) % 64 / sizeof(double);
    a = buffer.data() + first + offset;
    std::copy(x.a.begin(), x.a.end(), a);
  }
  std::vector<double> values(std::size_t count) const { return {a, a + count}; }
};

TEST(fast_kernels, match_the_plain_loops_at_every_alignment_and_vector_width) {
  kernel_checks::reset_random();
  const int threads_all = kernel_threads();
  std::vector<bool> widths{false};
  if (wide_vectors_available()) widths.push_back(true);
  for (int ld : {336, 337}) {
    const int n = 333;
    matrix s = storage(n, n, ld);
    for (int j = 1; j <= n; ++j)
      for (int i = j; i <= n; ++i) s(i, j) = s(j, i) = uniform();
    // tqli from the plain tred2's output.
    matrix q = s;
    std::vector<double> d0(ld, 3.5), e0(ld, 3.5);
    plain::tred2(q.data(), n, ld, d0.data(), e0.data());
    matrix want = q;
    std::vector<double> wd = d0, we = e0;
    plain::tqli(wd.data(), we.data(), n, ld, want.data());
    // svdcmp of a 333 x 301 table: U of 333 rows, V of 301.
    const matrix t = random_table(n, 301, ld);
    matrix want_u = t, want_v = storage(301, 301, ld);
    std::vector<double> ww(ld, 3.5), wt(ld, 3.5);
    plain::svdcmp(n, 301, want_u.data(), want_v.data(), ww.data(), wt.data(), ld);
    for (int offset = 0; offset < 8; offset += ld == 336 ? 1 : 3)
      for (bool wide : widths)
        for (int threads : {1, 2, 7, threads_all}) {
          // Every position on one thread, two of them on several.
          if (threads > 1 && offset != 3 && offset != 6) continue;
          wide_vectors_for_scope width(wide);
          kernel_threads_for_scope scope(threads);
          const std::string what = "ld " + std::to_string(ld) + ", offset " +
                                   std::to_string(offset) + (wide ? ", wide, " : ", ") +
                                   std::to_string(threads) + " threads";
          for (const kernel_set& k : kernel_sets()) {
            placed x(s, offset);
            std::vector<double> xd(ld, 3.5), xe(ld, 3.5);
            k.tred2(x.a, n, ld, xd.data(), xe.data());
            EXPECT_SAME_BITS(q.a, x.values(q.a.size()), ld, k.name << " tred2 Q, " << what);
            EXPECT_SAME_BITS(d0, xd, ld, k.name << " tred2 d, " << what);
            EXPECT_SAME_BITS(e0, xe, ld, k.name << " tred2 e, " << what);
            placed z(q, offset);
            std::vector<double> gd = d0, ge = e0;
            k.tqli(gd.data(), ge.data(), n, ld, z.a);
            EXPECT_SAME_BITS(want.a, z.values(want.a.size()), ld,
                             k.name << " tqli eigenvectors, " << what);
            EXPECT_SAME_BITS(wd, gd, ld, k.name << " tqli eigenvalues, " << what);
            placed u(t, offset), v(storage(301, 301, ld), (offset + 5) % 8);
            std::vector<double> gw(ld, 3.5), gt(ld, 3.5);
            k.svdcmp(n, 301, u.a, v.a, gw.data(), gt.data(), ld);
            EXPECT_SAME_BITS(want_u.a, u.values(want_u.a.size()), ld, k.name << " svdcmp U, " << what);
            EXPECT_SAME_BITS(want_v.a, v.values(want_v.a.size()), ld, k.name << " svdcmp V, " << what);
            EXPECT_SAME_BITS(ww, gw, ld, k.name << " svdcmp w, " << what);
          }
        }
  }
}

}  // namespace
