// The workspace of a run: every matrix, vector and scalar the analysis works in,
// obtained once at the start with leading dimension ld (the console's capacity, or
// the size of the data for another front end). No step allocates memory afterwards.
// Every matrix is ld x ld, column by column, and holds 0 in every element at the start.
#pragma once

struct workspace {
  int ld = 0;
  // ld x ld matrices
  double* y = nullptr;
  double* x = nullptr;
  double* qbar = nullptr;
  double* yhat = nullptr;
  double* yres = nullptr;
  double* f = nullptr;
  double* inverse = nullptr;
  double* u = nullptr;
  double* uhat = nullptr;
  double* ul = nullptr;
  double* z = nullptr;
  // vectors of ld values
  double* rowsum = nullptr;
  double* rowweight = nullptr;
  double* sqrtrowweight = nullptr;
  double* invsqrtrowweight = nullptr;
  double* colweight = nullptr;
  double* sqrtcolweight = nullptr;
  double* invsqrtcolweight = nullptr;
  double* colsum = nullptr;
  double* colsumsq = nullptr;
  double* colmean = nullptr;
  double* colsd = nullptr;
  double* eigval = nullptr;
  double* sqrtval = nullptr;
  double* offdiag = nullptr;
  double* work = nullptr;
  // the check values of the RDA and PCA scores: sums of squares and lengths of the
  // eigenvector columns, variances of the columns of F and Z
  double* sumsq = nullptr;
  double* lengths = nullptr;
  double* fvariances = nullptr;
  double* zvariances = nullptr;
  int* order = nullptr;
  int* unpivoted = nullptr;  // explanatory variables found collinear by the regression
  // scalars
  double total = 0;
  double total_ss = 0;  // RDA and PCA: the sum of squares of the centred Y
  double grandtotal = 0;
  double eigsum = 0;
  int kind = 0;
};

// Sets every pointer of w into one zero-filled block of leading dimension ld; false
// when the memory cannot be had.
bool workspace_allocate(workspace& w, int ld);
// Gives the block back.
void workspace_free(workspace& w);
