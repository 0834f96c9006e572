// Singular value decomposition A = U diag(w) V' by the Golub-Reinsch method.
#pragma once

// svdcmp, for m >= n:
//   a [in,out]  m x n, leading dimension ld; on exit U (orthonormal columns)
//   v [out]     n x n, leading dimension ld; column k the right singular vector of w(k)
//   w [out]     the n singular values, unsorted
//   t [scratch] n values: the superdiagonal of the bidiagonal form
// Pauses after 30 sweeps without convergence on one singular value.
void svdcmp(const int& m, const int& n, double* a, double* v, double* w, double* t,
            const int& ld);
// The same, except that where svdcmp pauses it returns false at once (the results are
// then not a decomposition); true, with exactly the bits of svdcmp, when it converged.
// Safe on any thread: it never reaches the run policy.
bool svdcmp_try(const int& m, const int& n, double* a, double* v, double* w, double* t,
                const int& ld);

// The plain loops: the reference that the fast version must match bit for bit, and the
// decomposition of a build with CANORDO_PLAIN_KERNELS.
namespace plain {
void svdcmp(const int& m, const int& n, double* a, double* v, double* w, double* t,
            const int& ld);
bool svdcmp_try(const int& m, const int& n, double* a, double* v, double* w, double* t,
                const int& ld);
}

// pythag: sqrt(a^2 + b^2) without overflow or destructive underflow.
double pythag(const double& a, const double& b);
