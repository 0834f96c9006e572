// An independent model of the analyses, for checking the printed figures. It shares
// no code with the program: the eigenvectors come from cyclic Jacobi rotations of the
// full p x p cross-product (whatever the shape of the table), the regression from
// Gaussian elimination on the normal equations, and every score from its defining
// formula. Matrices are plain row-major vectors indexed from 0.
#pragma once

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace model {

using matrix = std::vector<std::vector<double>>;

inline matrix zeros(int rows, int cols) {
  return matrix(static_cast<std::size_t>(rows), std::vector<double>(static_cast<std::size_t>(cols)));
}

inline matrix transpose(const matrix& a, int cols) {
  matrix t = zeros(cols, static_cast<int>(a.size()));
  for (std::size_t i = 0; i < a.size(); ++i)
    for (int j = 0; j < cols; ++j) t[j][i] = a[i][j];
  return t;
}

inline matrix product(const matrix& a, const matrix& b, int inner, int cols) {
  matrix c = zeros(static_cast<int>(a.size()), cols);
  for (std::size_t i = 0; i < a.size(); ++i)
    for (int j = 0; j < cols; ++j)
      for (int k = 0; k < inner; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}

// A data table as the program reads it: the counts n, p, m on the first line (the
// rest of that line is a title), then the n records of p values of Y and m of X,
// separated by blanks or line ends.
struct table {
  int n = 0, p = 0, m = 0;
  matrix y, x;
};

inline table parse_table(const std::string& text) {
  std::istringstream in(text);
  std::string first;
  std::getline(in, first);
  table t;
  std::istringstream counts(first);
  counts >> t.n >> t.p >> t.m;
  t.y = zeros(t.n, t.p);
  t.x = zeros(t.n, t.m);
  for (int i = 0; i < t.n; ++i) {
    for (int j = 0; j < t.p; ++j) in >> t.y[i][j];
    for (int k = 0; k < t.m; ++k) in >> t.x[i][k];
  }
  if (!in) throw std::runtime_error("data table ends early");
  return t;
}

// Solves a x = b for the square matrix a (order r) and the r x c right-hand side b,
// by Gaussian elimination with partial pivoting.
inline matrix solve(matrix a, matrix b, int r, int c) {
  for (int k = 0; k < r; ++k) {
    int piv = k;
    for (int i = k + 1; i < r; ++i)
      if (std::fabs(a[i][k]) > std::fabs(a[piv][k])) piv = i;
    std::swap(a[k], a[piv]);
    std::swap(b[k], b[piv]);
    for (int i = k + 1; i < r; ++i) {
      const double f = a[i][k] / a[k][k];
      for (int j = k; j < r; ++j) a[i][j] -= f * a[k][j];
      for (int j = 0; j < c; ++j) b[i][j] -= f * b[k][j];
    }
  }
  for (int k = r - 1; k >= 0; --k)
    for (int j = 0; j < c; ++j) {
      double s = b[k][j];
      for (int i = k + 1; i < r; ++i) s -= a[k][i] * b[i][j];
      b[k][j] = s / a[k][k];
    }
  return b;
}

// Eigenvalues (decreasing) and unit eigenvectors (columns) of the symmetric matrix a
// of order r, by cyclic Jacobi rotations until the off-diagonal part vanishes.
struct eigen_pairs {
  std::vector<double> values;
  matrix vectors;
};

inline eigen_pairs jacobi(matrix a, int r) {
  matrix v = zeros(r, r);
  for (int i = 0; i < r; ++i) v[i][i] = 1;
  double scale = 0;
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < r; ++j) scale += a[i][j] * a[i][j];
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0;
    for (int i = 0; i < r; ++i)
      for (int j = 0; j < r; ++j)
        if (i != j) off += a[i][j] * a[i][j];
    if (off <= 1e-30 * scale || off == 0) break;
    for (int p = 0; p < r; ++p)
      for (int q = p + 1; q < r; ++q) {
        if (a[p][q] == 0) continue;
        // The rotation in the (p, q) plane that zeroes a(p, q).
        const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < r; ++k) {
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (int k = 0; k < r; ++k) {
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
        for (int k = 0; k < r; ++k) {
          const double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - s * vkq;
          v[k][q] = s * vkp + c * vkq;
        }
      }
  }
  std::vector<int> idx(static_cast<std::size_t>(r));
  for (int i = 0; i < r; ++i) idx[i] = i;
  std::stable_sort(idx.begin(), idx.end(), [&](int i, int j) { return a[i][i] > a[j][j]; });
  eigen_pairs e{std::vector<double>(static_cast<std::size_t>(r)), zeros(r, r)};
  for (int j = 0; j < r; ++j) {
    e.values[j] = a[idx[j]][idx[j]];
    for (int i = 0; i < r; ++i) e.vectors[i][j] = v[i][idx[j]];
  }
  return e;
}

// One analysis (canonical, or residual / unconstrained) as its report shows it.
struct analysis {
  int kind = 0;
  int naxes = 0;
  std::vector<double> eigval;      // as reported (over n - 1 for RDA and PCA)
  double total = 0;                // the 100 % reference
  matrix u;                        // RDA: U as printed; CCA: the unit eigenvectors
  matrix uhat;                     // CCA: qbar U Lambda^(-1/2)
  matrix species;                  // CCA: V or F-hat
  matrix sites;                    // RDA: F (kind 1); CCA: F or V-hat (kind 1)
  matrix z;                        // object or site scores of the decomposed matrix
  std::vector<double> sumsq, lengths, fvar, zvar;  // RDA check records
};

struct run {
  int method = 1, n = 0, p = 0, m = 0;
  int maxcanon = 0, maxnoncanon = 0;
  double inertia = 0;  // RDA: the sum of squares of the centred Y; CCA: the total inertia
  double total = 0;    // RDA: the total variance; CCA: the total inertia
  matrix qbar, xs, yhat, yres;
  std::vector<analysis> analyses;  // in report order
};

inline std::vector<double> column_sums_of_squares(const matrix& a, int cols) {
  std::vector<double> s(static_cast<std::size_t>(cols));
  for (const auto& row : a)
    for (int j = 0; j < cols; ++j) s[j] += row[j] * row[j];
  return s;
}

// The eigenanalysis of a and the scores of one analysis.
inline analysis analyse(const run& r, const std::vector<double>& rowweight,
                        const std::vector<double>& colweight, const matrix& a, int kind,
                        int maxaxes, int scaling) {
  const int n = r.n, p = r.p;
  analysis an;
  an.kind = kind;
  an.total = r.total;
  const matrix at = transpose(a, p);
  const eigen_pairs e = jacobi(product(at, a, n, p), p);
  const double threshold = double(1.0e-6f);  // as the program keeps its axes
  int count = 0;
  while (count < p && e.values[count] > threshold) ++count;
  an.naxes = std::min(count, maxaxes);
  const int q = an.naxes;
  std::vector<double> sq(static_cast<std::size_t>(q));
  for (int j = 0; j < q; ++j) {
    an.eigval.push_back(r.method == 1 ? e.values[j] / (n - 1) : e.values[j]);
    sq[j] = std::sqrt(an.eigval[j]);
  }
  matrix u = zeros(p, q);
  for (int k = 0; k < p; ++k)
    for (int j = 0; j < q; ++j) u[k][j] = e.vectors[k][j];
  matrix au = product(a, u, p, q);

  if (r.method == 1) {
    matrix f = product(r.qbar, u, p, q);
    if (scaling == 2) {
      for (auto& row : u)
        for (int j = 0; j < q; ++j) row[j] *= sq[j];
      for (auto& row : f)
        for (int j = 0; j < q; ++j) row[j] /= sq[j];
      for (auto& row : au)
        for (int j = 0; j < q; ++j) row[j] /= sq[j];
    }
    an.u = u;
    if (kind == 1) an.sites = f;
    an.z = au;
    an.sumsq = column_sums_of_squares(u, q);
    for (double s : an.sumsq) an.lengths.push_back(std::sqrt(s));
    for (double s : column_sums_of_squares(f, q)) an.fvar.push_back(s / (n - 1));
    for (double s : column_sums_of_squares(au, q)) an.zvar.push_back(s / (n - 1));
    return an;
  }

  an.u = u;
  an.uhat = product(r.qbar, u, p, q);
  for (auto& row : an.uhat)
    for (int j = 0; j < q; ++j) row[j] /= sq[j];
  an.species = zeros(p, q);
  for (int k = 0; k < p; ++k)
    for (int j = 0; j < q; ++j)
      an.species[k][j] = u[k][j] / std::sqrt(colweight[k]) * (scaling == 2 ? sq[j] : 1.0);
  if (kind == 1) {
    an.sites = zeros(n, q);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < q; ++j)
        an.sites[i][j] = an.uhat[i][j] / std::sqrt(rowweight[i]) * (scaling == 1 ? sq[j] : 1.0);
  }
  an.z = au;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < q; ++j)
      an.z[i][j] = au[i][j] / std::sqrt(rowweight[i]) / (scaling == 2 ? sq[j] : 1.0);
  return an;
}

// The whole run for the given options (compute is ignored when m = 0).
inline run compute_run(const table& t, int method, int compute, int scaling) {
  run r;
  r.method = method;
  r.n = t.n;
  r.p = t.p;
  r.m = t.m;
  const int n = t.n, p = t.p, m = t.m;
  if (method == 1) {
    r.maxcanon = std::min({p, m, n - 1});
    r.maxnoncanon = std::min(p, n - 1);
  } else {
    r.maxcanon = std::min({p - 1, m, n - 1});
    r.maxnoncanon = std::min(p - 1, n - 1);
  }
  std::vector<double> rowweight(static_cast<std::size_t>(n), 1.0), colweight(static_cast<std::size_t>(p));
  r.qbar = zeros(n, p);
  if (method == 1) {
    for (int j = 0; j < p; ++j) {
      double mean = 0;
      for (int i = 0; i < n; ++i) mean += t.y[i][j] / n;
      for (int i = 0; i < n; ++i) r.qbar[i][j] = t.y[i][j] - mean;
    }
    for (const auto& row : r.qbar)
      for (double v : row) r.inertia += v * v;
    r.total = r.inertia / (n - 1);
  } else {
    double grand = 0;
    for (const auto& row : t.y)
      for (double v : row) grand += v;
    for (int i = 0; i < n; ++i) {
      rowweight[i] = 0;
      for (int j = 0; j < p; ++j) {
        rowweight[i] += t.y[i][j] / grand;
        colweight[j] += t.y[i][j] / grand;
      }
    }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < p; ++j) {
        const double e = rowweight[i] * colweight[j];
        r.qbar[i][j] = (t.y[i][j] / grand - e) / std::sqrt(e);
      }
    for (const auto& row : r.qbar)
      for (double v : row) r.inertia += v * v;
    r.total = r.inertia;
  }
  // X standardised: mean 0 and variance 1, unweighted with divisor n - 1 for RDA,
  // weighted by the row weights with divisor 1 for CCA.
  r.xs = zeros(n, m);
  for (int k = 0; k < m; ++k) {
    double wsum = 0, mean = 0, var = 0;
    for (int i = 0; i < n; ++i) {
      wsum += rowweight[i];
      mean += rowweight[i] * t.x[i][k];
    }
    mean /= wsum;
    for (int i = 0; i < n; ++i) var += rowweight[i] * (t.x[i][k] - mean) * (t.x[i][k] - mean);
    var /= method == 1 ? n - 1 : 1;
    for (int i = 0; i < n; ++i) r.xs[i][k] = (t.x[i][k] - mean) / std::sqrt(var);
  }
  // Weighted least squares of qbar on X: yhat = D^(1/2) X (X'DX)^(-1) X' D^(1/2) qbar.
  r.yres = r.qbar;
  if (m > 0) {
    matrix xdx = zeros(m, m), xdq = zeros(m, p);
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < m; ++k) {
        for (int l = 0; l < m; ++l) xdx[k][l] += r.xs[i][k] * rowweight[i] * r.xs[i][l];
        for (int j = 0; j < p; ++j) xdq[k][j] += r.xs[i][k] * std::sqrt(rowweight[i]) * r.qbar[i][j];
      }
    const matrix b = solve(xdx, xdq, m, p);
    r.yhat = product(r.xs, b, m, p);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < p; ++j) {
        r.yhat[i][j] *= std::sqrt(rowweight[i]);
        r.yres[i][j] = r.qbar[i][j] - r.yhat[i][j];
      }
  }
  if (m > 0 && (compute == 1 || compute == 3))
    r.analyses.push_back(analyse(r, rowweight, colweight, r.yhat, 1, r.maxcanon, scaling));
  if (m == 0 || compute == 2 || compute == 3)
    r.analyses.push_back(analyse(r, rowweight, colweight, r.yres, 2, r.maxnoncanon, scaling));
  return r;
}

}  // namespace model
