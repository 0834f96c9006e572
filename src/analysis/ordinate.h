// One whole analysis as a function of its data: the preparation, the partial-out of the
// covariables, the regression, the eigenanalyses and the scalings, written once for
// every front end. The console program runs the steps in its own workspace and reports
// each as it completes (an observer); ordinate() runs them in arrays sized to the data
// and writes nothing anywhere. Reentrant: two calls may run at once in two threads.
#pragma once

#include <vector>

#include "analysis/fault.h"
#include "analysis/settings.h"
#include "analysis/workspace.h"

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
  eigen_threshold threshold = eigen_threshold::fixed;  // the eigenvalues that make axes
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

// An analysis's results where they lie, in an axis_set or in the workspace that computed
// them: matrices column by column, those of p rows (species) with leading dimension
// ldspecies, those of n rows (sites) with ldsites. A pointer is null where there is
// nothing (an analysis without axes, the lc scores of a residual analysis, the check
// values of CA / CCA).
struct axis_view {
  axis_kind kind = axis_kind::residual;
  int naxes = 0, positive = 0;
  double eigsum = 0;
  const double* eigval = nullptr;
  const double* cumulative = nullptr;
  const double* species = nullptr;
  int ldspecies = 1;
  const double* sites = nullptr;
  const double* sites_lc = nullptr;
  int ldsites = 1;
  const double* sums_of_squares = nullptr;
  const double* lengths = nullptr;
  const double* site_variances = nullptr;
  const double* lc_variances = nullptr;
};

// The rows x cols block of a (column by column, leading dimension ld), as an array with
// leading dimension rows.
std::vector<double> column_block(const double* a, int rows, int cols, int ld);

// The view of an axis set of an analysis of n x p data.
axis_view view_of(const axis_set& a, int n, int p);

// What a front end is told of the steps of an analysis as each completes, and what it
// decides on the way. Every member has a default: nothing said, go on, kernels that fail
// come back as faults.
class ordination_observer {
 public:
  virtual ~ordination_observer() = default;
  // How the kernels meet a failure (see kernel_failures), and the regression an X'DX it
  // cannot invert with no variable to blame (see regression_leaving_out).
  virtual kernel_failures failures() const { return kernel_failures::as_faults; }
  // False: the result keeps no array of the workspace's (the analysed matrix, the
  // standardised X, the scores and eigenvalues of each analysis are left empty; counts,
  // totals, weights and left_out are kept), the observer reading them as it is told.
  virtual bool keeps_arrays() const { return true; }
  // The preparation is done, the covariables partialled out: the workspace holds the
  // centred Y (y, RDA / PCA) or Q-bar (qbar), the standardised X and the weights; the
  // result the totals.
  virtual void prepared(const workspace&, const ordination_result&) {}
  // Explanatory variables found to be linear combinations of the others (numbers from 1
  // in X): true leaves them out and goes on, false ends the run (singular_matrix).
  virtual bool collinear(const std::vector<int>&) { return true; }
  // The regression is done: the result's left_out names the variables left out, `kept`
  // remain; the workspace holds the fitted values (yhat) and the residuals (yres).
  virtual void regressed(const workspace&, const ordination_result&, int /*kept*/) {}
  // An analysis begins: the canonical one, or the residual one (the analysis of the
  // residuals when kept > 0, else the PCA or the CA of the table).
  virtual void analysis_starting(axis_kind, int /*kept*/) {}
  // The analysis is done and scaled, its results where the view shows them (in the
  // workspace, until the next analysis); the workspace also holds the eigenvectors u at
  // eigenvector_lead and U-hat in uhat.
  virtual void analysis_done(const workspace&, const axis_view&) {}
};

// The steps of the analysis of `in` (counts that ordinate() accepts) in w, y and x
// already in w.y and w.x (n rows at w.lead(n)); in.y and in.x are not read. The result
// is filled as the steps go (r.qbar is not copied when it is the storage of w.qbar), up
// to the end or to the first fault, left in r.refused; the observer is told of each step.
// Memory for the copies of the results that cannot be had throws std::bad_alloc.
void ordinate_steps(workspace& w, const ordination_input& in, ordination_observer& observer,
                    ordination_result& r);

// Runs the analysis. Refused data, memory that cannot be had and a kernel that fails
// (a decomposition that does not converge, an inversion that cannot be made) come back
// in `refused`; the run policy is never reached, and a lack of memory is not thrown.
ordination_result ordinate(const ordination_input& in);
