// What the data or the computation refused: the analysis returns it, the front end
// words the message and ends the run.
#pragma once

enum class fault_kind {
  none,
  bad_counts,           // fewer than two objects, no response variable, or m outside 0..n
  variance_zero,        // explanatory variable `variable` has zero variance
  negative_value,       // CA/CCA: y(object, variable) < 0
  empty_row,            // CA/CCA: object `object` sums to 0
  empty_column,         // CA/CCA: response variable `variable` sums to 0
  negative_eigenvalue,  // Householder, wide table: eigenvalue no. `variable` is `value` < 0
  not_finite,           // a sum overflowed: see `what`
};

// What overflowed, for fault_kind::not_finite.
enum class overflow_kind {
  none,
  total_rda,     // the sum of squares of the centred Y
  total_cca,     // the total inertia of Y
  table_sum,     // CA/CCA: the sum of the values of Y, of object `object` or (0) of all
  variance_x,    // the variance of explanatory variable `variable`
};

struct fault {
  fault_kind kind = fault_kind::none;
  int object = 0;    // 1-based, or 0
  int variable = 0;  // 1-based, or 0
  double value = 0;
  overflow_kind what = overflow_kind::none;
  explicit operator bool() const { return kind != fault_kind::none; }
};
