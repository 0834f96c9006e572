// Transformations of the response table before the analysis, as ecologists apply them:
//   hellinger:   sqrt(y_ij / y_i+)                 (a site that sums to 0 stays 0)
//   chord:       y_ij / sqrt(sum_j y_ij^2)          (rows to unit length; a zero row stays 0)
//   presence:    1 where y_ij > 0, else 0
//   standardize: (y_ij - mean_j) / sd_j, sd with n - 1 (columns)
//   log1p:       log(1 + y_ij)
// The first four equal vegan's decostand with methods "hellinger", "normalize", "pa"
// and "standardize". Sums run in the order of the rows or columns as written.
#pragma once

enum class y_transform { none, hellinger, chord, presence, standardize, log1p };

enum class transform_fault_kind {
  none,
  negative,       // hellinger, log1p (below -1): y(site, species) is `value`
  constant,       // standardize: species `species` has zero variance
  not_finite,     // a row or column sum overflowed (site or species)
};

struct transform_fault {
  transform_fault_kind kind = transform_fault_kind::none;
  int site = -1, species = -1;  // 0-based, or -1
  double value = 0;
};

// The name of a transformation as the command line and summary.json give it ("none", ...).
const char* transform_name(y_transform t);

// Transforms y (n x p, column by column, leading dimension ldy) in place. Returns the
// first problem; y is then partly transformed.
transform_fault transform_y(y_transform t, int n, int p, double* y, int ldy);
