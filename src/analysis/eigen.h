// eigen: eigenvalues and unit eigenvectors of D'D for the n x p analysed matrix D,
// sorted from the largest down, counted against a positivity threshold, turned
// into variances for RDA and PCA, and reported with their percentages.
//   eigmethod  1 Householder reduction and QL iteration; other: singular value
//              decomposition of D itself. Both work at the size min(n, p).
//   naxes [in,out]  the largest number of eigenvalues to report; lowered to the
//                   number reported
//   eigval, sqrtval [out]  sorted eigenvalues and the square roots of those reported
//   u [out]    p x min(n, p): unit eigenvectors, one per column, in the order of eigval
//   ul, offdiag, z, work, order [scratch]; on return work(i), i <= naxes, holds the
//              cumulative sum eigval(1) + ... + eigval(i)
//   eigsum [out]  the sum of the reported eigenvalues
#pragma once

void eigen(const int& n, const int& p, const int& mdim, const int& lang, const int& eigmethod,
           const int& method, const int& kind, int* order, int& naxes, const double* d,
           const double& total, double* eigval, double* sqrtval, double* u, double* ul,
           double* offdiag, double* z, double* work, const int& iout, double& eigsum);
