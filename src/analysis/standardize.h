// The standardisation of X shared by both preparations, which differ only in the
// means and standard deviations they compute (plain, or weighted by the row sums).
#pragma once

// Stops on an explanatory variable of zero variance, then replaces every x(i, k) by
// (x(i, k) - colmean(k)) / colsd(k).
void standardize_x(const int& n, const int& m, const int& mdim, double* x, const double* colmean,
                   const double* colsd, const int& lang, const int& iout);

// The standardised X in the intermediate printing; nothing when m is 0.
void print_standardized_x(const int& n, const int& m, const int& mdim, const double* x,
                          const int& lang, const int& iout);
