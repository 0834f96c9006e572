// In-place inversion by Gauss-Jordan elimination with full pivoting. The pivots are
// brought to the diagonal by row swaps during the elimination; the column swaps that
// those row swaps stand for are undone at the end, from the last step to the first.
// The three work vectors are per-thread scratch sized from the order.
#include "kernels/gaussj.h"

#include <cmath>
#include <utility>

#include "kernels/limits.h"
#include "kernels/matrix.h"
#include "kernels/run_control.h"
#include "kernels/scratch.h"

// The elimination of gaussj and gaussj_try: A := inverse(A).
//   a [in,out]  n x n, leading dimension ld; on exit its inverse
//   n [in]      order; n <= 0 stops the run
// Pauses on a column chosen as pivot more than once (possible only with entries that
// are not numbers); after that pause the elimination goes on unchanged. A pivot of
// magnitude at most gaussj_pivot_threshold pauses too when unpivoted is null, and the
// elimination goes on; otherwise it marks the columns not yet pivoted in unpivoted and
// returns false.
namespace {

bool eliminate(double* a, int n, int ld, int* unpivoted) {
  if (n <= 0) stop_run("illogical nn in Gaussj.", status_stopped);
  mat A{a, ld};
  int* work = scratch_ints(scratch_gaussj_index, 3 * static_cast<std::size_t>(n));
  // count(k): how many times column k has been the pivot column; prow(i), pcol(i): where
  // the pivot of step i was found.
  ivec count{work}, prow{work + n}, pcol{work + 2 * n};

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
    if (std::fabs(A(c, c)) <= gaussj_pivot_threshold) {
      if (!unpivoted) {
        pause_run("Singular matrix.");
      } else {
        for (int k = 1; k <= n; ++k) unpivoted[k - 1] = count(k) == 0 || k == c ? 1 : 0;
        return false;
      }
    }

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
  return true;
}

}  // namespace

namespace plain {

void gaussj(double* a, const int& n, const int& ld) { eliminate(a, n, ld, nullptr); }

bool gaussj_try(double* a, const int& n, const int& ld, int* unpivoted) {
  return eliminate(a, n, ld, unpivoted);
}

}  // namespace plain
