// Symmetric eigensolver: Householder tridiagonalisation (tred2) followed by the QL
// algorithm with implicit shifts (tqli).
#pragma once

// tred2: reduce the symmetric matrix a (order n, diagonal and lower triangle read)
// to tridiagonal form T = Q' a Q.
//   a [in,out]  n x n, leading dimension ld; on exit holds Q
//   d [out]     d(i) = T(i, i)
//   e [out]     e(1) = 0, e(i) = T(i, i - 1)
void tred2(double* a, const int& n, const int& ld, double* d, double* e);
// The d and e of tred2, the same bits, without forming Q: a is destroyed.
void tred2_values(double* a, const int& n, const int& ld, double* d, double* e);

// tqli: eigenvalues and eigenvectors of the tridiagonal matrix (d, e) from tred2.
//   d [in,out]  diagonal; on exit the eigenvalues, unsorted
//   e [in]      off-diagonal as tred2 leaves it; destroyed
//   z [in,out]  n x n, leading dimension ld: Q from tred2; on exit the eigenvectors
// Stops the run after 50 sweeps on one eigenvalue.
void tqli(double* d, double* e, const int& n, const int& ld, double* z);
// The same, except that after 50 sweeps on one eigenvalue it returns false (d, e and z
// then hold no result) instead of stopping the run; true when it converged, with exactly
// the bits of tqli. Safe on any thread: it never reaches the run policy.
bool tqli_try(double* d, double* e, const int& n, const int& ld, double* z);
// The eigenvalues of tqli_try, the same bits (the rotations never feed back into the
// sweeps), without the eigenvectors; false after 50 sweeps on one eigenvalue.
bool tqli_values_try(double* d, double* e, const int& n);
// tqli_values_try on two problems of order n at once, their sweeps stepped in turn so that
// the two chains of operations overlap; each gets the bits it would get alone. ok1, ok2:
// whether each converged.
void tqli_values_two(double* d1, double* e1, double* d2, double* e2, const int& n, bool& ok1, bool& ok2);

// The plain loops, in the order the method is written: the reference that the fast
// versions must match bit for bit, and the kernels of a build with CANORDO_PLAIN_KERNELS.
namespace plain {
void tred2(double* a, const int& n, const int& ld, double* d, double* e);
void tred2_values(double* a, const int& n, const int& ld, double* d, double* e);
void tqli(double* d, double* e, const int& n, const int& ld, double* z);
bool tqli_try(double* d, double* e, const int& n, const int& ld, double* z);
bool tqli_values_try(double* d, double* e, const int& n);
}
