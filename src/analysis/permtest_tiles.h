// The register tiles of the permutation tests: the products and solves of every
// permutation, in sets compiled for the baseline processor, AVX2 and AVX-512 (the x86 sets
// only where the kernels have theirs, see kernels/fast.h), chosen once at first use for
// the processor. Every set makes the same operations on each element in the same order,
// never fused, so all give the same bits; only the width of the vectors changes.
#pragma once

struct tile_set {
  const char* name;
  // C(k, j) = the sum over i = 0..n-1, ascending and started at 0, of X(i, k) Y(r(i), j) for
  // k < q, j < p, r(i) = rows[i] (or i when rows is nullptr). X comes packed in tiles of 4
  // columns (for each tile its n rows of 4 values one after the other, the columns past
  // the last 0), Y in panels of 8 the same way; C is q x p with leading dimension q.
  // lower: only the tiles that hold an element with k >= j (the others are left as they
  // are).
  void (*product)(const double* xpack, int q, int n, const double* ypack, int p, const int* rows, bool lower,
                  double* c);
  // X = L^-1 B in place for the q x p matrix b (leading dimension q), with the operations
  // of the kernels' solve_lower: X(i, j) = (B(i, j) - L(i, 0) X(0, j) - ... -
  // L(i, i-1) X(i-1, j)) / L(i, i), the terms subtracted in ascending order; several
  // right-hand sides at a time, side by side in the 64 q scratch values of panel. Returns
  // the sum of the squares of X in storage order, started at 0: X(0, 0)^2 + X(1, 0)^2 + ...
  double (*solve_lower)(const double* l, int q, double* b, int p, double* panel);
};

// The sets this processor runs, the baseline first; the program uses the last.
int tile_set_count();
const tile_set& tile_set_at(int index);
// The set in use.
const tile_set& active_tile_set();
// Tests: use the set of this index from now on; -1, the program's choice again.
void use_tile_set(int index);
