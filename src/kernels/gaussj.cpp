// In-place inversion by Gauss-Jordan elimination with full pivoting. The pivots are
// brought to the diagonal by row swaps during the elimination; the column swaps that
// those row swaps stand for are undone at the end, from the last step to the first.
// The matrix has the build's leading dimension MDIM, and so do the three work vectors,
// which are static: a call allocates nothing.
#include "kernels/gaussj.h"

#include <cassert>
#include <cmath>
#include <utility>
#include <vector>

#include "kernels/run_control.h"
#include "kernels/matrix.h"


namespace {

// A pivot of this magnitude or less is taken as singular. The threshold is the
// single-precision 1.0e-8 widened to double, 9.99999993922529e-9, not the double 1.0e-8.
const double pivot_threshold = double(1.0e-8f);

// pivotcount(k): how many times column k has been the pivot column; pivotrow(i),
// pivotcol(i): where the pivot of step i was found. One set per thread, grown to the order.
thread_local std::vector<int> pivotcount, pivotrow, pivotcol;

}  // namespace

// gaussj: A := inverse(A).
//   a [in,out]  n x n, leading dimension MDIM; on exit its inverse
//   n [in]      order, 1 <= n <= MDIM; n <= 0 stops the run
// Pauses on a column chosen as pivot more than once (possible only with entries that
// are not numbers) and on a pivot of magnitude at most pivot_threshold; after either
// pause the elimination goes on unchanged.
namespace plain {

void gaussj(double* a, const int& n, const int& ld) {
  if (n <= 0) stop_run("illogical nn in Gaussj.", status_stopped);
  mat A{a, ld};
  if (pivotcount.size() < static_cast<std::size_t>(n)) {
    pivotcount.resize(n);
    pivotrow.resize(n);
    pivotcol.resize(n);
  }
  ivec count{pivotcount.data()}, prow{pivotrow.data()}, pcol{pivotcol.data()};

  for (int k = 1; k <= n; ++k) count(k) = 0;

  // A search that finds no candidate (only when every candidate is not a number)
  // keeps the pivot of the previous step; before the first step that is (1, 1).
  int irow = 1, icol = 1;
  for (int i = 1; i <= n; ++i) {
    // Pivot search over the rows and columns not yet used as pivots. The test is
    // >= so that the last of equal candidates wins, and since largest starts at 0
    // an all-zero candidate set still gives a pivot (the last candidate).
    double largest = 0.0;
    for (int j = 1; j <= n; ++j) {
      if (count(j) == 1) continue;
      for (int k = 1; k <= n; ++k) {
        if (count(k) == 0 && std::fabs(A(j, k)) >= largest) {
          largest = std::fabs(A(j, k));
          irow = j;
          icol = k;
        } else if (count(k) > 1) {
          pause_run("singular matrix");
        }
      }
    }
    ++count(icol);

    // Bring the pivot to the diagonal, at (icol, icol).
    if (irow != icol)
      for (int l = 1; l <= n; ++l) std::swap(A(irow, l), A(icol, l));
    prow(i) = irow;
    pcol(i) = icol;
    const int c = icol;

    // A pivot that is not a number fails the test and does not pause.
    if (std::fabs(A(c, c)) <= pivot_threshold) pause_run("Singular matrix.");

    // Scale the pivot row; its diagonal element ends as 1 / pivot.
    const double inv = 1.0 / A(c, c);
    A(c, c) = 1.0;
    for (int l = 1; l <= n; ++l) A(c, l) = A(c, l) * inv;

    // Eliminate the pivot column from every other row; its element there ends as
    // -d / pivot.
    for (int r = 1; r <= n; ++r) {
      if (r == c) continue;
      const double d = A(r, c);
      A(r, c) = 0.0;
      for (int l = 1; l <= n; ++l) A(r, l) = A(r, l) - A(c, l) * d;
    }
  }

  // Unscramble: undo the row swaps as column swaps, in reverse order of the steps.
  for (int l = n; l >= 1; --l)
    if (prow(l) != pcol(l))
      for (int k = 1; k <= n; ++k) std::swap(A(k, prow(l)), A(k, pcol(l)));
}

}  // namespace plain
