// The variables left out before the regression: constant columns, and columns that are
// linear combinations of the intercept and the columns before them, in column order
// and whatever their units.
#include "analysis/alias.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(find_aliased, leaves_out_the_later_of_collinear_columns_and_constants) {
  const int n = 6;
  const std::vector<double> a = {1, 2, 3, 4, 5, 7}, b = {2, 0, 1, 5, 3, 3};
  std::vector<double> sum(n), constant(n, 4.5), zeros(n, 0.0), tiny(n), huge(n), shifted(n);
  for (int i = 0; i < n; ++i) {
    sum[i] = a[i] + b[i];
    tiny[i] = 1e-200 * b[i];
    huge[i] = 1e200 * a[i];
    shifted[i] = 3 * a[i] - 2;  // collinear with a through the intercept
  }
  const struct {
    const char* what;
    std::vector<std::vector<double>> columns;
    std::vector<int> aliased;
  } cases[] = {
      {"independent", {a, b}, {}},
      {"a sum of the two before", {a, b, sum}, {2}},
      {"the sum first: b goes", {sum, a, b}, {2}},
      {"constant", {a, constant, b}, {1}},
      {"zeros", {zeros, a}, {0}},
      {"through the intercept", {a, shifted}, {1}},
      {"tiny units kept", {a, tiny}, {}},
      {"huge units kept, their multiple left out", {huge, b, a}, {2}},
  };
  for (const auto& c : cases) {
    std::vector<double> x;
    for (const auto& column : c.columns) x.insert(x.end(), column.begin(), column.end());
    const int m = static_cast<int>(c.columns.size());
    for (const bool weighted : {false, true}) {
      const std::vector<double> w = {0.1, 0.3, 0.05, 0.2, 0.15, 0.2};
      const alias_result r = find_aliased(n, m, x.data(), n, weighted ? w.data() : nullptr);
      EXPECT_EQ(r.aliased, c.aliased) << c.what << (weighted ? " weighted" : "");
      EXPECT_EQ(static_cast<int>(r.kept.size() + r.aliased.size()), m) << c.what;
    }
  }
}

}  // namespace
