// Checks of the data that the preparations make before and while they compute with them.
#pragma once

#include "analysis/fault.h"

// The first explanatory variable k = 1..m that cannot be standardised: a column whose
// values are all equal (zero variance); one whose sums overflowed (a variance that is
// not finite); or one whose standard deviation colsd(k) is not a positive finite
// number (zero variance: the one-pass formula can leave rounding noise, or a negative
// variance, for a constant column).
fault check_variances(const int& n, const int& m, const int& ld, const double* x,
                      const double* colsum, const double* colsumsq, const double* colsd);

// The first fault that keeps y from being weighted as a contingency table: the first
// negative value (object and variable named), else the first object, else the first
// variable, whose values are all 0.
fault check_contingency_table(const int& n, const int& p, const int& ld, const double* y);
