#include "kernels/produit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kernels/kernel_checks.h"

namespace {

using kernel_checks::matrix;

using kernel_checks::ld;

constexpr double untouched = -99.0;

TEST(produit, writes_exactly_the_product_block_at_any_leading_dimensions) {
  // (1 2 3; 4 5 6) (7 8; 9 10; 11 12) = (58 64; 139 154), with A, B and C each at its own
  // leading dimension: tight, larger and different, the capacities.
  const struct {
    int lda, ldb, ldc;
  } leads[] = {{2, 3, 2}, {3, 5, 7}, {7, 3, 4}, {100, 100, 100}, {500, 500, 500}};
  for (const auto& l : leads) {
    matrix a(2, 3, l.lda), b(3, 2, l.ldb), c(l.ldc, 4, l.ldc);
    int v = 1;
    for (int i = 1; i <= 2; ++i)
      for (int k = 1; k <= 3; ++k) a(i, k) = v++;
    for (int k = 1; k <= 3; ++k)
      for (int j = 1; j <= 2; ++j) b(k, j) = v++;
    for (double& x : c.a) x = untouched;

    produit(a.data(), l.lda, b.data(), l.ldb, c.data(), l.ldc, 2, 3, 2);

    const double want[2][2] = {{58, 64}, {139, 154}};
    for (int i = 1; i <= l.ldc; ++i)
      for (int j = 1; j <= 4; ++j)
        EXPECT_EQ(c(i, j), i <= 2 && j <= 2 ? want[i - 1][j - 1] : untouched)
            << "lda " << l.lda << ", ldb " << l.ldb << ", ldc " << l.ldc << " at (" << i << ", "
            << j << ")";
  }
}

TEST(produit, empty_sizes) {
  matrix a(4, 4), b(4, 4), c(4, 4);
  for (double& x : a.a) x = 1.0;
  for (double& x : b.a) x = 1.0;

  // No inner terms: the nr x nc block becomes 0 and nothing else is written.
  for (double& x : c.a) x = untouched;
  produit(a.data(), ld, b.data(), ld, c.data(), ld, 2, 0, 3);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j)
      EXPECT_EQ(c(i, j), i <= 2 && j <= 3 ? 0.0 : untouched) << "(" << i << ", " << j << ")";

  // No rows or no columns: nothing is written.
  for (double& x : c.a) x = untouched;
  produit(a.data(), ld, b.data(), ld, c.data(), ld, 0, 4, 4);
  produit(a.data(), ld, b.data(), ld, c.data(), ld, 4, 4, 0);
  for (double x : c.a) EXPECT_EQ(x, untouched);
}

TEST(produit, rounds_each_product_then_adds_in_ascending_k) {
  // Rows of A against a column of B whose exact dot product differs from the one the
  // program must report; each row is built so that a different order of the terms,
  // or a product fused with the addition, changes the result.
  const double x = 1.0 + std::ldexp(1.0, -30);  // x * x is inexact in double
  const struct {
    const char* what;
    double a[3];
    double b[3];
    double want;
  } cases[] = {
      // ((0 + 1) + 1e16) + -1e16: the 1 is absorbed by 1e16; a descending sum gives 1.
      {"ascending order", {1.0, 1.0e16, -1.0e16}, {1.0, 1.0, 1.0}, 0.0},
      // round(x x) + -round(x x) = 0; fusing the second product gives -2^-60.
      {"products rounded", {x, -x, 0.0}, {x, x, 0.0}, 0.0},
  };
  for (const auto& t : cases) {
    matrix a(1, 3), b(3, 1), c(1, 1);
    for (int k = 1; k <= 3; ++k) {
      a(1, k) = t.a[k - 1];
      b(k, 1) = t.b[k - 1];
    }
    produit(a.data(), ld, b.data(), ld, c.data(), ld, 1, 3, 1);
    EXPECT_EQ(c(1, 1), t.want) << t.what;
  }
}

}  // namespace
