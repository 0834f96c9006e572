// eigen: eigenvalues and unit eigenvectors of D'D for the n x p analysed matrix D,
// sorted from the largest down, counted against a positivity threshold, and turned
// into variances for RDA and PCA.
//   eigmethod  1 Householder reduction and QL iteration; other: singular value
//              decomposition of D itself. Both work at the size min(n, p).
//   method     1 RDA / PCA (eigenvalues divided by n - 1), 2 CCA / CA
//   naxes [in,out]  the largest number of eigenvalues to report; lowered to the
//                   number above the threshold
//   positive [out]  the number of eigenvalues above the threshold
//   eigval, sqrtval [out]  sorted eigenvalues and the square roots of those reported
//   u [out]    p x min(n, p): unit eigenvectors, one per column, in the order of eigval
//   ul, offdiag, z, work, order [scratch]; on return work(i), i <= naxes, holds the
//              cumulative sum eigval(1) + ... + eigval(i)
//   eigsum [out]  the sum of the reported eigenvalues
// Returns a negative_eigenvalue fault when the Householder route of a wide table
// (n < p) meets an eigenvalue below the negative limit; nothing after it is computed.
#pragma once

#include "analysis/fault.h"

fault eigen(const int& n, const int& p, const int& ld, const int& eigmethod, const int& method,
            int* order, int& naxes, int& positive, const double* d, double* eigval,
            double* sqrtval, double* u, double* ul, double* offdiag, double* z, double* work,
            double& eigsum);
