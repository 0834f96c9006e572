// eigen: eigenvalues and unit eigenvectors of D'D for the n x p analysed matrix D,
// sorted from the largest down, counted against a positivity threshold, and turned
// into variances for RDA and PCA.
//   route      Householder reduction and QL iteration, or the singular value
//              decomposition of D itself. Both work at the size min(n, p).
//   method     RDA / PCA (eigenvalues divided by n - 1), or CCA / CA
//   threshold  the limits of a positive eigenvalue and of a refused negative one
//   naxes [in,out]  the largest number of eigenvalues to report; lowered to the
//                   number above the threshold
//   positive [out]  the number of eigenvalues above the threshold
//   eigval, sqrtval [out]  sorted eigenvalues and the square roots of those reported
//   d [in]     n x p, leading dimension ldd
//   u [out]    p x min(n, p), leading dimension ldu >= max(min(n, p), p): unit
//              eigenvectors, one per column, in the order of eigval
//   z [scratch]  leading dimension ldz: D' (p x n), or on the decomposition route of a
//              tall table D itself (n x p); ldz >= p, and ldz >= n on that route
//   ul [scratch] n x n in the wide case, leading dimension ldul >= n
//   offdiag, work, order [scratch]; on return work(i), i <= naxes, holds the
//              cumulative sum eigval(1) + ... + eigval(i)
// On the decomposition route u and z share their leading dimension (ldu = ldz): the
// decomposition writes its right singular vectors beside its matrix.
//   eigsum [out]  the sum of the reported eigenvalues
// Returns a negative_eigenvalue fault when the Householder route of a wide table
// (n < p) meets an eigenvalue below the negative limit; nothing after it is computed.
// A decomposition that does not converge goes through the run policy, or with
// kernel_failures::as_faults returns ql_no_convergence or svd_no_convergence at once.
#pragma once

#include "analysis/fault.h"
#include "analysis/settings.h"

fault eigen(const int& n, const int& p, eigen_route route, ordination_method method, eigen_threshold threshold,
            int* order,
            int& naxes, int& positive, const double* d, const int& ldd, double* eigval,
            double* sqrtval, double* u, const int& ldu, double* ul, const int& ldul,
            double* offdiag, double* z, const int& ldz, double* work, double& eigsum,
            kernel_failures how);
