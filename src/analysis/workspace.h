// The workspace of a run: every matrix, vector and scalar the analysis works in,
// obtained once at the start. No step allocates memory afterwards. Every matrix is
// stored column by column and holds 0 in every element at the start. Two shapes:
//   - at a capacity ld (the console program): every matrix is ld x ld with leading
//     dimension ld, whatever it holds;
//   - shaped to the data (ld = 0): each matrix is as large as the largest thing it
//     holds in a run of n x p data with m explanatory variables, and whatever it holds
//     has its own number of rows as leading dimension (lead()).
#pragma once

#include "analysis/settings.h"

struct workspace {
  int ld = 0;  // the capacity, or 0 when shaped to the data
  // The leading dimension of a matrix of `rows` rows in this workspace.
  int lead(int rows) const { return ld > 0 ? ld : rows > 0 ? rows : 1; }
  // matrices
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
  // vectors of ld values (shaped: max(n, p, m))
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
  double* storage = nullptr;  // the block that holds the matrices and vectors
  // Under the address sanitizer the matrices of a shaped workspace have allocations of
  // their own, so that a step that writes past the shape it was given is caught there.
  double* own[11] = {};
  // scalars
  double total = 0;
  double total_ss = 0;  // RDA and PCA: the sum of squares of the centred Y
  double grandtotal = 0;
  double eigsum = 0;
};

// Sets every pointer of w into one zero-filled block of leading dimension ld; false
// when the memory cannot be had.
bool workspace_allocate(workspace& w, int ld);
// The same, shaped to a run of n x p data with m explanatory variables by the eigen
// route, with w.ld = 0. Each matrix holds, besides its
// data, what the steps put in it (its largest use):
//   y        n x p, until the preparation ends: it lies in z's storage, which the
//            preparation does not use and the regression takes over
//   qbar     n x p, in the caller's storage (leading dimension n) when qbar is not null
//   yres     n x p             x  n x m          yhat  n x max(m, p) (m x n, then n x p)
//   f        m x n (X'), then the scores: n x naxes or p x naxes, naxes <= min(n, p)
//   inverse  m x m, then n x naxes          uhat  n x naxes          ul  p x min(n, p)
//   u        p x min(n, p) (Householder and QL); max(n, p) x min(n, p) (decomposition:
//            z's leading dimension)
//   z        n x m, m x n and m x p (regression), D' or D (eigen), n x naxes (scores)
// Pages of the block that a run never touches are never made resident.
bool workspace_allocate_shaped(workspace& w, int n, int p, int m, eigen_route route, double* qbar);
// Gives the block back.
void workspace_free(workspace& w);
