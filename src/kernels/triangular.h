// Solves with a lower triangular matrix, in place, for several right-hand sides.
//   l [in]      n x n, leading dimension ldl: L, lower triangular (the upper triangle is
//               not read), with a non-zero diagonal (as cholesky leaves it)
//   b [in,out]  n x nrhs, leading dimension ldb: the right-hand sides B; on exit X
// Neither fails nor reaches the run policy; a zero diagonal element gives values that are
// not finite.
#pragma once

// solve_lower: X = L^-1 B, by forward substitution down each column:
//   X(i, j) = (B(i, j) - sum over k = 1..i-1 of L(i, k) X(k, j)) / L(i, i), i = 1..n,
// the sum subtracted term by term from B(i, j) in ascending k.
void solve_lower(const double* l, const int& n, const int& ldl, double* b, const int& nrhs,
                 const int& ldb);

// solve_lower_transposed: X = L'^-1 B (L' is upper triangular), by back substitution up
// each column:
//   X(i, j) = (B(i, j) - sum over k = i+1..n of L(k, i) X(k, j)) / L(i, i), i = n..1,
// the sum subtracted term by term from B(i, j) in ascending k.
void solve_lower_transposed(const double* l, const int& n, const int& ldl, double* b,
                            const int& nrhs, const int& ldb);
