// Thin views over caller storage, indexed from 1 as in the formulas.
// A matrix is stored column by column with leading dimension ld: element (i, j)
// lies at position (j - 1) * ld + (i - 1). The views own nothing and cost nothing
// in an optimised build (NDEBUG); a debug build checks the indices. The indices are the
// kernels' loop counters, bounded by their arguments (orders within the leading
// dimension), never values read from the data, so the checks guard the kernels' code,
// not the input.
#pragma once

#include <cassert>

struct mat {
  double* a;
  int ld;
  double& operator()(int i, int j) const {
    assert(i >= 1 && j >= 1 && i <= ld);
    return a[static_cast<long>(j - 1) * ld + (i - 1)];
  }
};

struct cmat {
  const double* a;
  int ld;
  const double& operator()(int i, int j) const {
    assert(i >= 1 && j >= 1 && i <= ld);
    return a[static_cast<long>(j - 1) * ld + (i - 1)];
  }
};

struct vec {
  double* v;
  double& operator()(int i) const {
    assert(i >= 1);
    return v[i - 1];
  }
};

struct ivec {
  int* v;
  int& operator()(int i) const {
    assert(i >= 1);
    return v[i - 1];
  }
};
