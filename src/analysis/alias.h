// Explanatory variables that are constant or linear combinations of the variables
// before them, found in column order as a regression with an intercept finds them
// (R's lm and vegan's alias): the later of two collinear columns is the one left out.
// This is a preparation step of canordo-batch; the console program keeps the rule of
// its own regression.
#pragma once

#include <vector>

struct alias_result {
  std::vector<int> kept;     // 0-based columns kept, increasing
  std::vector<int> aliased;  // 0-based columns left out, increasing
};

// x is n x m, column by column with leading dimension ldx. weights: the n row weights
// of the analysis (CCA), or null for equal weights. Column k is left out when, after
// the intercept and the kept columns before it are taken out (weighted least squares),
// what is left of it is at most tolerance times its own length.
alias_result find_aliased(int n, int m, const double* x, int ldx, const double* weights,
                          double tolerance = 1e-7);

// The same for the m columns of x (leading dimension ldx) after the c columns of z
// (leading dimension ldz), which stay in: which of x's columns (0-based in x) are kept and
// which are combinations of z's and of the columns of x before them.
alias_result find_aliased_after(int n, int c, const double* z, int ldz, int m, const double* x, int ldx,
                                const double* weights, double tolerance = 1e-7);
