/*
 * Rewrites the response table in place under one chosen transformation, stopping at the first
 * value, row or column it refuses and returning where that was. Hellinger and chord need whole-row
 * sums, so they finish checking before they write, and a refusal leaves y as it was. Standardize
 * and log1p check as they go, so columns before the refused one are already changed.
 */
#include "analysis/transform.h"

#include <cmath>
#include <cstddef>
#include <vector>

const char* transform_name(y_transform t) {
  switch (t) {
    case y_transform::none: return "none";
    case y_transform::hellinger: return "hellinger";
    case y_transform::chord: return "chord";
    case y_transform::presence: return "presence";
    case y_transform::standardize: return "standardize";
    case y_transform::log1p: return "log1p";
  }
  return "none";
}

transform_fault transform_y(y_transform t, int n, int p, double* y, int ldy) {
  transform_fault f;
  auto at = [&](int i, int j) -> double& { return y[static_cast<std::size_t>(j) * ldy + i]; };
  auto refuse = [&](transform_fault_kind kind, int i, int j, double value) {
    f.kind = kind;
    f.site = i;
    f.species = j;
    f.value = value;
    return f;
  };
  switch (t) {
    case y_transform::none: break;
    case y_transform::hellinger:
    case y_transform::chord: {
      std::vector<double> sums(static_cast<std::size_t>(n), 0.0);
      for (int j = 0; j < p; ++j)
        for (int i = 0; i < n; ++i) {
          const double v = at(i, j);
          // NaN is not below 0 and passes here, but it makes the row sum NaN, which the finiteness
          // test below refuses.
          if (t == y_transform::hellinger && v < 0) return refuse(transform_fault_kind::negative, i, j, v);
          sums[static_cast<std::size_t>(i)] += t == y_transform::hellinger ? v : v * v;
        }
      for (int i = 0; i < n; ++i) {
        double& s = sums[static_cast<std::size_t>(i)];
        if (!std::isfinite(s)) return refuse(transform_fault_kind::not_finite, i, -1, s);
        if (t == y_transform::chord) s = std::sqrt(s);
      }
      for (int j = 0; j < p; ++j)
        for (int i = 0; i < n; ++i) {
          const double s = sums[static_cast<std::size_t>(i)];
          // Skipping a zero sum avoids 0 / 0. Hellinger turns the row (1, 3), sum 4, into (0.5,
          // 0.866); chord turns (3, 4), root 5, into (0.6, 0.8).
          if (s > 0) at(i, j) = t == y_transform::hellinger ? std::sqrt(at(i, j) / s) : at(i, j) / s;
        }
      break;
    }
    case y_transform::presence:
      // Negative values and NaN fail the comparison and become 0 without a refusal.
      for (int j = 0; j < p; ++j)
        for (int i = 0; i < n; ++i) at(i, j) = at(i, j) > 0 ? 1.0 : 0.0;
      break;
    case y_transform::standardize:
      for (int j = 0; j < p; ++j) {
        double sum = 0;
        for (int i = 0; i < n; ++i) sum += at(i, j);
        const double mean = sum / n;
        double ss = 0;
        for (int i = 0; i < n; ++i) ss += (at(i, j) - mean) * (at(i, j) - mean);
        if (!std::isfinite(ss)) return refuse(transform_fault_kind::not_finite, -1, j, ss);
        const double sd = std::sqrt(ss / (n - 1));
        // The negated test also catches NaN: with n = 1, ss / (n - 1) is 0 / 0.
        if (!(sd > 0)) return refuse(transform_fault_kind::constant, -1, j, 0);
        for (int i = 0; i < n; ++i) at(i, j) = (at(i, j) - mean) / sd;
      }
      break;
    case y_transform::log1p:
      for (int j = 0; j < p; ++j)
        for (int i = 0; i < n; ++i) {
          const double v = at(i, j);
          // Refuses -1 itself, where the logarithm is minus infinity, and NaN.
          if (!(v > -1)) return refuse(transform_fault_kind::negative, i, j, v);
          at(i, j) = std::log1p(v);
        }
      break;
  }
  return f;
}
