#include "kernels/gaussj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kernels/fast.h"
#include "kernels/kernel_checks.h"
#include "support/recording_policy.h"

namespace {

using kernel_checks::matrix;

// gaussj works at the build's leading dimension.
constexpr int ld = MDIM;

matrix inverse_of(matrix x) {
  gaussj(x.data(), x.n, x.ld);
  return x;
}

// ||A X - I|| / (||A|| ||X|| n eps): small for any backward-stable inverse X of A.
double inverse_ratio(const matrix& a, const matrix& x) {
  const int n = a.n;
  double s = 0.0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double ax = 0.0;
      for (int k = 1; k <= n; ++k) ax += a(i, k) * x(k, j);
      const double r = ax - (i == j ? 1.0 : 0.0);
      s += r * r;
    }
  return std::sqrt(s) /
         (kernel_checks::frobenius(a) * kernel_checks::frobenius(x) * n * kernel_checks::eps);
}

matrix square(int n, const std::function<double(int, int)>& entry) {
  matrix x(n, n, ld);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) x(i, j) = entry(i, j);
  return x;
}

TEST(gaussj, inverts_a_table_of_matrices) {
  kernel_checks::reset_random();
  auto random = [](int n) { return square(n, [](int, int) { return kernel_checks::uniform(); }); };
  const struct {
    const char* what;
    matrix a;
  } cases[] = {
      {"random 1", random(1)},
      {"random 2", random(2)},
      {"random 5", random(5)},
      {"random 30", random(30)},
      {"random 60", random(60)},
      {"random at full capacity", random(ld)},
      // Every diagonal element is 0, so each pivot must come from off the diagonal.
      {"zero diagonal 30",
       square(30, [](int i, int j) { return i == j ? 0.0 : kernel_checks::uniform(); })},
      // Rows of very different magnitudes (a cross-product of unscaled variables).
      {"graded rows 12",
       square(12, [](int i, int) { return std::ldexp(kernel_checks::uniform(), 4 * i - 24); })},
      // A symmetric positive definite matrix like X'X of the regression.
      {"cross-product 20",
       [] {
         matrix b = kernel_checks::random_matrix(40, 20);
         matrix bt(20, 40, ld);
         for (int i = 1; i <= 40; ++i)
           for (int j = 1; j <= 20; ++j) bt(j, i) = b(i, j);
         matrix c = kernel_checks::times_transpose(bt, bt, 40);
         matrix x(20, 20, ld);
         for (int j = 1; j <= 20; ++j)
           for (int i = 1; i <= 20; ++i) x(i, j) = c(i, j);
         return x;
       }()},
  };
  for (const auto& t : cases) {
    const matrix x = inverse_of(t.a);
    EXPECT_LT(inverse_ratio(t.a, x), kernel_checks::threshold) << t.what;
  }
}

TEST(gaussj, small_exact_inverses) {
  // (4 7; 2 6)^-1 = (0.6 -0.7; -0.2 0.4), to the last digit.
  matrix a =
      square(2, [](int i, int j) { return i == 1 ? (j == 1 ? 4.0 : 7.0) : (j == 1 ? 2.0 : 6.0); });
  const matrix x = inverse_of(a);
  const double want[2][2] = {{0.6, -0.7}, {-0.2, 0.4}};
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j)
      EXPECT_NEAR(x(i, j), want[i - 1][j - 1], 2 * kernel_checks::eps)
          << "(" << i << ", " << j << ")";

  EXPECT_EQ(inverse_of(square(1, [](int, int) { return 2.0; }))(1, 1), 0.5);

  // A diagonal matrix inverts element by element, exactly.
  const double diag[] = {3.0, -0.125, 7.0, 1.0e-3, 2.5e5};
  const matrix dx = inverse_of(square(5, [&](int i, int j) { return i == j ? diag[i - 1] : 0.0; }));
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(dx(i, j), i == j ? 1.0 / diag[i - 1] : 0.0);
}

TEST(gaussj, permutation_matrix_inverts_to_its_transpose) {
  kernel_checks::reset_random();
  // The pivots of a permutation matrix lie off the diagonal, so the inverse is right
  // only if the column swaps are undone from the last step to the first.
  std::vector<std::vector<int>> perms = {{2, 1},       {2, 3, 1},       {3, 1, 2},
                                         {2, 3, 4, 1}, {4, 3, 1, 5, 2}, {}};
  std::vector<int> big(30);
  for (int i = 0; i < 30; ++i) big[i] = i + 1;
  std::shuffle(big.begin(), big.end(), kernel_checks::rng());
  perms.back() = big;

  for (const auto& p : perms) {
    const int n = static_cast<int>(p.size());
    // Row i has its 1 in column p(i).
    const matrix a = square(n, [&](int i, int j) { return p[i - 1] == j ? 1.0 : 0.0; });
    const matrix x = inverse_of(a);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j)
        ASSERT_EQ(x(i, j), a(j, i)) << "order " << n << " at (" << i << ", " << j << ")";
  }
}

TEST(gaussj, stops_on_an_order_below_one) {
  recording_policy policy;
  for (int n : {0, -1}) {
    double a = 1.0;
    try {
      gaussj(&a, n, 1);
      ADD_FAILURE() << "no stop for n = " << n;
    } catch (const run_stopped& s) {
      EXPECT_EQ(s.message, "illogical nn in Gaussj.");
      EXPECT_EQ(s.status, status_stopped);
    }
  }
}

// The threshold is the single-precision 1.0e-8 widened to double, which lies below the
// double 1.0e-8: a pivot equal to it pauses, a pivot of 1.0e-8 does not.
TEST(gaussj, pauses_on_a_pivot_at_or_below_the_threshold) {
  const double at_threshold = double(1.0e-8f);
  ASSERT_LT(at_threshold, 1.0e-8);
  const struct {
    const char* what;
    int n;
    double a[4];  // column by column
  } cases[] = {
      {"1 x 1 at the threshold", 1, {at_threshold}},
      {"1 x 1 below the threshold", 1, {1.0e-9}},
      {"1 x 1 zero", 1, {0.0}},
      // Two equal columns: the second pivot is 0.
      {"equal columns", 2, {1.0, 1.0, 1.0, 1.0}},
      // The only candidate of the second step is 0 and is still taken as pivot.
      {"zero last candidate", 2, {1.0, 0.0, 0.0, 0.0}},
  };
  for (const auto& t : cases) {
    matrix a(t.n, t.n, ld);
    for (int j = 1; j <= t.n; ++j)
      for (int i = 1; i <= t.n; ++i) a(i, j) = t.a[(j - 1) * t.n + (i - 1)];
    recording_policy policy(true);
    EXPECT_THROW(gaussj(a.data(), t.n, ld), run_paused) << t.what;
    EXPECT_EQ(policy.pauses(), std::vector<std::string>{"Singular matrix."}) << t.what;
  }
}

TEST(gaussj, pivot_just_above_the_threshold_goes_on_without_pause) {
  recording_policy policy;
  double a = 1.0e-8;
  gaussj(&a, 1, 1);
  EXPECT_EQ(a, 1.0 / 1.0e-8);
  EXPECT_TRUE(policy.pauses().empty());
}

TEST(gaussj, pauses_when_a_column_is_chosen_twice) {
  // Every candidate but (1, 1) is not a number: the second search finds no larger
  // candidate and takes column 1 again; the third search then meets that column.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  matrix a = square(3, [&](int i, int j) { return i == 1 && j == 1 ? 1.0 : nan; });
  recording_policy policy(true);
  EXPECT_THROW(gaussj(a.data(), 3, ld), run_paused);
  EXPECT_EQ(policy.pauses(), std::vector<std::string>{"singular matrix"});
}

}  // namespace

namespace {

// gaussj_try in every kernel set: the plain loop and each fast set this processor runs.
std::vector<kernel_set> every_set() {
  std::vector<kernel_set> sets{plain_kernel_set()};
  for (int i = 0; i < fast_kernel_set_count(); ++i) sets.push_back(fast_kernel_set(i));
  return sets;
}

matrix from_rows(const std::vector<std::vector<double>>& rows) {
  const int n = static_cast<int>(rows.size());
  return square(n, [&](int i, int j) { return rows[i - 1][j - 1]; });
}

// Collinear columns: the elimination pivots the independent ones, and the step after them
// finds only zeros. Worked by hand, in exact arithmetic: in the 3 x 3 case column 3
// (2 x column 1) is pivoted first, then column 2, and column 1 is left; in the 5 x 5 case
// (X'X with columns 4 and 5 copies of 1 and 2) columns 4, 5 and 3 are pivoted, and the
// fourth step meets a zero in column 2, leaving columns 1 and 2.
TEST(gaussj_try, reports_the_columns_left_unpivoted) {
  const struct {
    const char* what;
    matrix a;
    std::vector<int> unpivoted;
  } cases[] = {
      {"3 x 3, column 3 twice column 1",
       from_rows({{8, 0, 16}, {0, 4, 0}, {1, 0, 2}}),
       {1, 0, 0}},
      {"5 x 5, columns 4 and 5 copies of 1 and 2",
       from_rows({{4, 0, 0, 4, 0},
                  {0, 2, 0, 0, 2},
                  {0, 0, 1, 0, 0},
                  {4, 0, 0, 4, 0},
                  {0, 2, 0, 0, 2}}),
       {1, 1, 0, 0, 0}},
      {"5 x 5, last row and column zero", square(5, [](int i, int j) {
         return i == j && i < 5 ? std::ldexp(1.0, 5 - i) : 0.0;
       }),
       {0, 0, 0, 0, 1}},
  };
  for (const kernel_set& k : every_set())
    for (const auto& t : cases) {
      recording_policy policy(true);  // no pause may happen
      matrix a = t.a;
      std::vector<int> unpivoted(t.unpivoted.size(), -1);
      EXPECT_FALSE(k.gaussj_try(a.data(), a.n, ld, unpivoted.data())) << k.name << ", " << t.what;
      EXPECT_EQ(unpivoted, t.unpivoted) << k.name << ", " << t.what;
      EXPECT_TRUE(policy.pauses().empty()) << k.name << ", " << t.what;
    }
}

TEST(gaussj_try, completes_with_the_bits_of_gaussj) {
  kernel_checks::reset_random();
  std::vector<matrix> cases;
  for (int n : {1, 4, 37, ld}) cases.push_back(square(n, [](int, int) { return kernel_checks::uniform(); }));
  cases.push_back(from_rows({{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}));  // pivots off the diagonal
  for (const kernel_set& k : every_set())
    for (const matrix& c : cases) {
      matrix want = c, got = c;
      k.gaussj(want.data(), c.n, ld);
      std::vector<int> unpivoted(c.n, -1);
      EXPECT_TRUE(k.gaussj_try(got.data(), c.n, ld, unpivoted.data())) << k.name;
      EXPECT_EQ(std::memcmp(want.data(), got.data(), want.a.size() * sizeof(double)), 0)
          << k.name << ", order " << c.n;
      EXPECT_EQ(unpivoted, std::vector<int>(c.n, -1)) << k.name << ": untouched on success";
    }
}

// The other pause, a column chosen twice (only with values that are not numbers), stays a
// pause; and an order below one still stops.
TEST(gaussj_try, keeps_the_other_pause_and_the_stop) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const kernel_set& k : every_set()) {
    matrix a = square(3, [&](int i, int j) { return i == 1 && j == 1 ? 1.0 : nan; });
    int unpivoted[3];
    {
      recording_policy policy(true);
      EXPECT_THROW(k.gaussj_try(a.data(), 3, ld, unpivoted), run_paused) << k.name;
      EXPECT_EQ(policy.pauses(), std::vector<std::string>{"singular matrix"}) << k.name;
    }
    recording_policy policy;
    double one = 1.0;
    EXPECT_THROW(k.gaussj_try(&one, 0, 1, unpivoted), run_stopped) << k.name;
  }
}

}  // namespace
