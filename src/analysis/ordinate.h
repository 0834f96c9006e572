// One whole analysis as a function of its data: the preparation, the regression, the
// eigenanalyses and the scalings, run in the same order and with the same kernels as
// the console program, so that every figure equals the console program's to the bit.
// Arrays are sized to the data; nothing is written anywhere. Reentrant: two calls may
// run at once in two threads.
#pragma once

#include <vector>

#include "analysis/fault.h"
#include "analysis/settings.h"

struct ordination_input {
  int n = 0, p = 0, m = 0;
  const double* y = nullptr;  // n x p, column by column, leading dimension ldy
  int ldy = 0;
  const double* x = nullptr;  // n x m, column by column, leading dimension ldx
  int ldx = 0;
  ordination_method method = ordination_method::rda;  // PCA / CA when m = 0
  eigen_route eigmethod = eigen_route::householder_ql;
  analyses_wanted compute = analyses_wanted::both;     // with m > 0
  scaling_type scaling = scaling_type::sites;
  int maxcanon = -1;     // largest number of canonical axes; -1: as the console program
  int maxnoncanon = -1;  // largest number of non-canonical axes; -1: as the console program
  // Covariables (a partial analysis): n x c, column by column, leading dimension ldz. The
  // analysed matrix and X are freed of them (weighted by the row weights for CCA) after
  // the preparation, before the regression; 0 for none (the console program's analysis).
  const double* z = nullptr;
  int ldz = 0;
  int c = 0;
};

// One eigenanalysis and its scaling. Matrices are column by column with leading
// dimension equal to their number of rows.
struct axis_set {
  axis_kind kind = axis_kind::residual;  // or the unconstrained PCA / CA
  int naxes = 0;  // axes reported and scaled
  // Eigenvalues above the eigenanalysis's threshold, counted before the largest number of
  // axes asked for cuts them to naxes: with none, the report gives only their sum.
  int positive = 0;
  std::vector<double> eigval;      // naxes eigenvalues (variances for RDA / PCA)
  std::vector<double> cumulative;  // naxes running sums of eigval
  double eigsum = 0;               // sum of the naxes eigenvalues
  // RDA / PCA: the eigenvectors U (scaling 1) or U Lambda^(1/2) (scaling 2), p x naxes;
  // CA / CCA: the species scores V (scaling 1) or F-hat (scaling 2), p x naxes.
  std::vector<double> species;
  // Site scores from Y, n x naxes: F (RDA, canonical), V-hat / F (CCA, canonical);
  // for the residual kind, the object scores (Z of RDA / PCA, the site scores of CA).
  std::vector<double> sites;
  // canonical: the site scores that are linear combinations of X (Z), n x naxes; else empty.
  std::vector<double> sites_lc;
  // RDA / PCA check values of the report: sums of squares and lengths of the columns of
  // species; variances of the columns of sites and sites_lc (sums of squares over n - 1).
  std::vector<double> sums_of_squares, lengths, site_variances, lc_variances;
};

struct ordination_result {
  fault refused;           // kind none when the analysis ran to its end
  double total = 0;        // total variance (RDA / PCA) or total inertia (CA / CCA)
  double total_ss = 0;     // RDA / PCA: the total sum of squares (total times n - 1)
  // With covariables: the inertia they explain, in the units of total (the rest, total -
  // conditional, is that of the constrained and residual analyses).
  double conditional = 0;
  std::vector<double> rowweight;  // n row weights (1 for RDA, p(i+) for CCA)
  std::vector<double> colweight;  // p column weights p(+j) (CCA; empty for RDA)
  // The matrix analysed, n x p: centred Y (RDA / PCA) or Q-bar (CA / CCA); with
  // covariables, freed of them.
  std::vector<double> qbar;
  std::vector<double> xstd;       // n x m standardised X (weighted for CCA), every variable;
                                  // with covariables, freed of them
  // Explanatory variables left out of the regression as linear combinations of the
  // others (numbers from 1, increasing); the analysis is that of X without them.
  std::vector<int> left_out;
  bool has_canonical = false, has_residual = false;
  axis_set canonical, residual;  // residual: the residual analysis, or the PCA / CA
};

// Runs the analysis. Refused data, memory that cannot be had and a kernel that fails
// (a decomposition that does not converge, an inversion that cannot be made) come back
// in `refused`; the run policy is never reached, and a lack of memory is not thrown.
ordination_result ordinate(const ordination_input& in);
