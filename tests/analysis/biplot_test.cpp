// The biplot scores: weighted correlations of the explanatory variables with the axes.
#include "analysis/biplot.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(biplot, weighted_correlations_of_each_variable_with_each_axis) {
  // Three sites; x1 rises with axis 1, x2 falls with it; axis 2 is a rescaled copy of
  // axis 1, so the same correlations whatever its scale.
  const double x[] = {1, 2, 4, /* x2 */ 3, 2, 1};
  const double z[] = {0.5, 1.0, 2.0, /* axis 2 */ -10, -20, -40};
  const double equal[] = {1, 1, 1};
  double bp[4];
  biplot(3, 2, 2, x, 3, equal, z, 3, bp, 2);
  EXPECT_NEAR(bp[0], 1, 1e-15);   // x1, axis 1
  EXPECT_NEAR(bp[2], -1, 1e-15);  // x1, axis 2
  // x2 = (3, 2, 1) against (1, 2, 4): r = -3 / sqrt(2 * (14 / 3)) = -0.98198...
  const double r = -3 / std::sqrt(2.0 * 14.0 / 3.0);
  EXPECT_NEAR(bp[1], r, 1e-15);
  EXPECT_NEAR(bp[3], -r, 1e-15);

  // With the weights (0.5, 0.25, 0.25), by hand.
  const double w[] = {0.5, 0.25, 0.25};
  const double xs[] = {0, 1, 1}, zs[] = {1, 0, 2};
  double one;
  biplot(3, 1, 1, xs, 3, w, zs, 3, &one, 1);
  // means 0.5 and 1; sum w dx dz = 0.5*(-0.5)(0) + 0.25*(0.5)(-1) + 0.25*(0.5)(1) = 0
  EXPECT_NEAR(one, 0, 1e-15);
  const double zt[] = {0, 1, 3};
  biplot(3, 1, 1, xs, 3, w, zt, 3, &one, 1);
  // means 0.5 and 1; cov = 0.5*(-0.5)(-1) + 0.25*(0.5)(0) + 0.25*(0.5)(2) = 0.5;
  // var x = 0.25, var z = 0.5*1 + 0 + 0.25*4 = 1.5: r = 0.5 / sqrt(0.375).
  EXPECT_NEAR(one, 0.5 / std::sqrt(0.375), 1e-15);
}

}  // namespace
