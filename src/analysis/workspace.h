// The workspace of a run: every matrix, vector and scalar the analysis works in,
// obtained once at the start at the build's capacity mdim. No step allocates
// memory afterwards. Every matrix is mdim x mdim, column by column with leading
// dimension mdim, and holds 0 in every element at the start.
#pragma once

constexpr int mdim = MDIM;

struct workspace {
  // mdim x mdim matrices
  double* y;
  double* x;
  double* qbar;
  double* yhat;
  double* yres;
  double* f;
  double* inverse;
  double* u;
  double* uhat;
  double* ul;
  double* z;
  // vectors of mdim values
  double* rowsum;
  double* rowweight;
  double* sqrtrowweight;
  double* invsqrtrowweight;
  double* colweight;
  double* sqrtcolweight;
  double* invsqrtcolweight;
  double* colsum;
  double* colsumsq;
  double* colmean;
  double* colsd;
  double* eigval;
  double* sqrtval;
  double* offdiag;
  double* work;
  int* order;
  // scalars
  double total;
  double grandtotal;
  double eigsum;
  int kind;
};

// Sets every pointer of w into one zero-filled block obtained once.
void workspace_allocate(workspace& w);
