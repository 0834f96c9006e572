// The standardisation of X shared by both preparations, which differ only in the
// means and standard deviations they compute (plain, or weighted by the row sums).
#pragma once

#include "analysis/fault.h"

// Refuses an explanatory variable that cannot be standardised (check_variances),
// else replaces every x(i, k) by (x(i, k) - colmean(k)) / colsd(k).
fault standardize_x(const int& n, const int& m, const int& ld, double* x, const double* colsum,
                    const double* colsumsq, const double* colmean, const double* colsd);
