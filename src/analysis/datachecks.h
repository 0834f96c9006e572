// Checks of the data that the preparations make before they compute with them.
#pragma once

// Stops the run at the first explanatory variable k = 1..m of zero variance: a
// column of x whose values are all equal, or whose standard deviation colsd(k) is
// not a positive finite number (the one-pass formula can leave rounding noise, or
// a negative variance, for a constant column). Writes "Variance = 0 for variable
// X no. k" (or the French line) to the report.
void check_variances(const int& n, const int& m, const int& mdim, const double* x,
                     const double* colsd, const int& lang, const int& iout);

// Stops the run when y cannot be weighted as a contingency table: the first negative
// value (object and variable named), else the first object, else the first variable,
// whose values are all 0.
void check_contingency_table(const int& n, const int& p, const int& mdim, const double* y,
                             const int& lang, const int& iout);
