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
  out_of_memory,        // the arrays of the analysis could not be had
  singular_matrix,      // X'DX holds a value that is not finite, or cannot be inverted
                        // with no variable to leave out
  ql_no_convergence,    // Householder route: 50 QL sweeps on one eigenvalue
  svd_no_convergence,   // decomposition route: 30 sweeps on one singular value
};

// How a step meets a kernel that would stop or pause the run: through the run policy, as
// the console program does (the QL iteration stops the run, the decomposition and the
// inversion pause and go on when resumed), or as a fault that the step returns at once,
// the run policy never reached (ql_no_convergence, svd_no_convergence).
enum class kernel_failures { through_policy, as_faults };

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
