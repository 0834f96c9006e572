// The eigenanalysis of every ordination: decomposition by either method at the size
// of the smaller cross-product, conversion of the eigenvectors to the space of the
// p variables in the wide case (n < p), sort, count, and the eigenvalues as variances.
#include "analysis/eigen.h"

#include <algorithm>
#include <cmath>

#include "kernels/matrix.h"
#include "kernels/produit.h"
#include "kernels/svd.h"
#include "kernels/tridiag.h"

namespace {

// Thresholds held in single precision, widened to double for the comparisons.
const double negative_limit = double(-0.0001f);  // -9.99999975e-05
const double positive_limit = double(0.000001f);  // 9.99999997e-07

// z = D' (p x n)
void transpose(const int& n, const int& p, cmat D, mat Z) {
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= p; ++j) Z(j, i) = D(i, j);
}

}  // namespace

fault eigen(const int& n, const int& p, eigen_route route, ordination_method method, eigen_threshold threshold,
            int* order,
            int& naxes, int& positive, const double* d, const int& ldd, double* eigval,
            double* sqrtval, double* u, const int& ldu, double* ul, const int& ldul,
            double* offdiag, double* z, const int& ldz, double* work, double& eigsum,
            kernel_failures how) {
  cmat D{d, ldd};
  mat U{u, ldu}, UL{ul, ldul}, Z{z, ldz};
  vec val{eigval}, root{sqrtval}, cum{work};
  ivec ord{order};
  const int nmin = std::min(n, p);
  const bool wide = n < p;
  const bool faults = how == kernel_failures::as_faults;
  // The QL iteration of order k and the decomposition of the rows x cols z, each through
  // the run policy or in the form that reports its failure.
  const auto ql = [&](int k) {
    if (!faults) {
      tqli(eigval, offdiag, k, ldu, u);
      return true;
    }
    return tqli_try(eigval, offdiag, k, ldu, u);
  };
  const auto decompose = [&](int rows, int cols) {
    if (!faults) {
      svdcmp(rows, cols, z, u, sqrtval, work, ldz);
      return true;
    }
    return svdcmp_try(rows, cols, z, u, sqrtval, work, ldz);
  };

  if (route == eigen_route::householder_ql) {
    // Cross-product of the smaller size, then Householder reduction and QL.
    transpose(n, p, D, Z);
    if (wide) {
      produit(d, ldd, z, ldz, u, ldu, n, p, n);  // u = D D'
      tred2(u, n, ldu, eigval, offdiag);
      if (!ql(n)) return fault{fault_kind::ql_no_convergence};
      double below = negative_limit;
      if (threshold == eigen_threshold::relative) {
        double largest = 0;
        for (int i = 1; i <= n; ++i) largest = std::max(largest, val(i));
        below = -1e-8 * largest;
      }
      for (int i = 1; i <= n; ++i) {
        if (val(i) < 0) {
          if (val(i) < below) {
            fault f{fault_kind::negative_eigenvalue};
            f.variable = i;
            f.value = val(i);
            return f;
          }
          val(i) = 0;
        }
        root(i) = std::sqrt(val(i));
      }
    } else {
      produit(z, ldz, d, ldd, u, ldu, p, n, p);  // u = D'D
      tred2(u, p, ldu, eigval, offdiag);
      if (!ql(p)) return fault{fault_kind::ql_no_convergence};
    }
  } else {
    // Singular value decomposition of D' (wide) or of D (tall).
    if (wide) {
      transpose(n, p, D, Z);
      if (!decompose(p, n)) return fault{fault_kind::svd_no_convergence};
      transpose(n, p, D, Z);  // the decomposition overwrote z
    } else {
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= p; ++j) Z(i, j) = D(i, j);
      if (!decompose(n, p)) return fault{fault_kind::svd_no_convergence};
    }
    for (int i = 1; i <= nmin; ++i) val(i) = root(i) * root(i);
  }

  // Wide case: column j of u becomes D' v_j / sqrt(lambda_j), a unit eigenvector of D'D.
  if (wide) {
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) UL(i, j) = U(i, j) / root(j);
    produit(z, ldz, ul, ldul, u, ldu, p, n, n);
  }

  // Straight insertion into decreasing order; a comparison that does not order
  // (a NaN) moves the entry too, and equal values end in reverse solver order.
  for (int i = 1; i <= nmin; ++i) ord(i) = i;
  for (int j = 2; j <= nmin; ++j) {
    const double a = val(j);
    const int oa = ord(j);
    int i = j - 1;
    while (i >= 1 && !(val(i) > a)) {
      val(i + 1) = val(i);
      ord(i + 1) = ord(i);
      --i;
    }
    val(i + 1) = a;
    ord(i + 1) = oa;
  }

  // Eigenvectors in the same order, one row of u at a time.
  for (int r = 1; r <= p; ++r) {
    for (int k = 1; k <= nmin; ++k) cum(k) = U(r, k);
    for (int j = 1; j <= nmin; ++j) U(r, j) = cum(ord(j));
  }

  // The leading eigenvalues of the cross-product above the threshold are reported.
  const double above = threshold == eigen_threshold::fixed ? positive_limit : nmin > 0 ? relative_eigenvalue_limit * val(1) : 0;
  int count = 0;
  while (count < nmin && val(count + 1) > above && val(count + 1) > 0) ++count;
  if (count < naxes) naxes = count;

  positive = count;
  eigsum = 0;
  if (count == 0) return {};
  if (method == ordination_method::rda) {
    const double N1 = n - 1;
    for (int i = 1; i <= naxes; ++i) {
      root(i) = std::sqrt(val(i) / N1);
      val(i) = val(i) / N1;
    }
  } else {
    for (int i = 1; i <= naxes; ++i) root(i) = std::sqrt(val(i));
  }
  double s = 0;
  for (int i = 1; i <= naxes; ++i) {
    s = s + val(i);
    cum(i) = s;
  }
  for (int i = 1; i <= naxes; ++i) eigsum = eigsum + val(i);
  return {};
}
