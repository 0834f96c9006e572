// cholesky: A = L L' for a symmetric positive definite matrix, column by column.
//   a [in]   n x n, leading dimension lda; the diagonal and the lower triangle are read
//   l [out]  n x n, leading dimension ldl (a different array): L, lower triangular with a
//            positive diagonal; the upper triangle is set to 0
//   tolerance [in]  a pivot is refused when L(j, j)^2 <= tolerance * A(j, j)
// Column j: s = A(j, j) - sum over k = 1..j-1 of L(j, k)^2; L(j, j) = sqrt(s); then for
// i = j+1..n, L(i, j) = (A(i, j) - sum over k = 1..j-1 of L(i, k) L(j, k)) / L(j, j).
// Every sum starts from A(i, j) and subtracts its terms in ascending k.
// Returns false at the first refused pivot (column j is then, to within the tolerance, a
// combination of the previous ones, or A is not positive definite; a pivot that is not a
// number is refused too); l is then left part-way. Never reaches the run policy.
#pragma once

bool cholesky(const double* a, const int& n, const int& lda, double* l, const int& ldl,
              const double& tolerance);
