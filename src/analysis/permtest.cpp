// Permutation tests in the coordinates of the canonical axes.
//
// Set once, from the data: the weighted centring of X (weights w, all 1 for RDA),
// N = Xc' W Xc = L L', the coordinates Bt = L^-1 Xc' W^(1/2) Y of the fitted values in an
// orthonormal basis of the weighted X, and the eigenvectors V of Bt Bt'. The basis
// Xb = X L^-T V turns the canonical axes into coordinate axes: in it the fitted values of
// the data are D = V' Bt (row k: axis k), and the "lc" scores of axis k are column k of Xb.
//
// For a permutation (weights w* = permuted w), with Xb centred on its w*-mean:
//   Nb = Xb' W* Xb = Lb Lb',   B = Xb' W*^(1/2) P Y,   C = Xb' W*^(1/2) P W^(1/2) Xb,
// and G1 = Lb^-1 B holds the fitted values of P Y in an orthonormal basis of the weighted
// X, ordered by Gram-Schmidt along the axes of the data. Then
//   overall: S = |G1|^2;   first: lambda = the largest eigenvalue of G1 G1';
//   axis k:  the residuals of Y on the scores of axes 1..k-1 are Y - H D(1..k-1); permuted,
//            their coordinates are Gk = G1 - (Lb^-1 C)(:, 1..k-1) D(1..k-1, :), one rank-one
//            update from G(k-1); residualising on the permuted-weighted scores keeps rows
//            k..q of Gk, whose largest squared singular value is lambda; the residual sum
//            of squares is (T - |D(1..k-1)|^2) - |Gk|^2.
// For RDA the weights do not move, so Nb and Lb are set once. An RDA overall test with
// n smaller than the work of B uses S = sum over i, j of H(i, j) G(pi(i), pi(j)) with the
// hat matrix H of X and G = Y Y', both set once.
//
// Every sum runs in a fixed order over ascending indices, and each permutation is computed
// by one thread from its own index, so the results do not depend on the threads.
#include "analysis/permtest.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "analysis/random.h"
#include "kernels/threads.h"
#include "kernels/tridiag.h"

namespace {

// Ties within this relative distance of the observed F count as greater or equal.
constexpr double tie_tolerance = 1.4901161193847656e-08;  // 2^-26
// Canonical axes whose eigenvalue is at most this fraction of the first are not axes.
constexpr double rank_tolerance = 1e-10;
// Permutations a thread takes at a time.
constexpr int block = 8;

// A pivot of the Cholesky factor below this fraction of its diagonal element marks a
// column that is (nearly) a combination of the previous ones.
constexpr double collinear_tolerance = 1e-10;

// Cholesky factor of the symmetric q x q matrix a (lower triangle read), into l (lower,
// column-major, q x q). False when a is not positive definite, or nearly not.
bool cholesky(const double* a, int q, double* l) {
  for (int j = 0; j < q; ++j) {
    double s = a[j + j * q];
    for (int k = 0; k < j; ++k) s = s - l[j + k * q] * l[j + k * q];
    if (!(s > collinear_tolerance * a[j + j * q])) return false;
    const double d = std::sqrt(s);
    l[j + j * q] = d;
    for (int i = j + 1; i < q; ++i) {
      double t = a[i + j * q];
      for (int k = 0; k < j; ++k) t = t - l[i + k * q] * l[j + k * q];
      l[i + j * q] = t / d;
    }
    for (int i = 0; i < j; ++i) l[i + j * q] = 0;
  }
  return true;
}

// b = L^-1 b for the q x c matrix b (leading dimension q), L lower triangular q x q.
void forward_solve(const double* l, int q, double* b, int c) {
  for (int j = 0; j < c; ++j) {
    double* x = b + static_cast<long>(j) * q;
    for (int i = 0; i < q; ++i) {
      double t = x[i];
      for (int k = 0; k < i; ++k) t = t - l[i + k * q] * x[k];
      x[i] = t / l[i + i * q];
    }
  }
}

// The largest eigenvalue of the symmetric s x s matrix a (lower triangle, leading
// dimension s; destroyed). d, e: s scratch values each.
double largest_eigenvalue(double* a, int s, double* d, double* e) {
  if (s == 1) return a[0];
  tred2(a, s, s, d, e);
  tqli(d, e, s, s, a);
  double top = d[0];
  for (int i = 1; i < s; ++i)
    if (d[i] > top) top = d[i];
  return top;
}

// What does not change from one permutation to the next.
struct fixed_part {
  int n = 0, p = 0, q = 0, df = 0;
  bool weighted = false;          // CCA: the weights move with the rows
  std::vector<double> w;          // n row weights
  std::vector<double> yt;         // n x p: W^(1/2) Y
  std::vector<double> c;          // p: column sums of yt (0 but for rounding)
  std::vector<double> xbt;        // q x n: Xb transposed (row i of Xb in column i)
  std::vector<double> xwt;        // q x n: W^(1/2) times the w-centred Xb, transposed
  std::vector<double> e;          // q: column sums of xw
  std::vector<double> d;          // q x p: D, the fitted values of the data axis by axis
  std::vector<double> dnorm;      // q + 1: |D(1..k, :)|^2 for k = 0..q
  std::vector<double> lb;         // q x q: Lb of the data (RDA: of every permutation)
  std::vector<double> mb;         // q: w-mean of Xb (RDA: of every permutation)
  double t = 0;                   // total sum of squares of Y
  int naxes = 0;                  // axes tested one by one
  // RDA overall test on the n x n cross-products.
  bool gram = false;
  std::vector<double> h, g;       // n x n: hat matrix of X, Y Y'
};

// Scratch of one thread.
struct scratch {
  std::vector<int> perm;
  std::vector<double> ws, nb, lb, mb, b, cm, dv, m, d, e;
  explicit scratch(const fixed_part& f)
      : perm(f.n), ws(f.n), nb(f.q * f.q), lb(f.q * f.q), mb(f.q), b(f.q * f.p),
        cm(f.q * f.q), dv(f.q), m(f.q * f.q), d(f.q), e(f.q) {}
};

// The statistics of one permutation: out[0] overall, out[1] first axis, out[1 + k - 1]
// axis k when by axis (axis 1 is the first-axis test).
struct wanted {
  bool overall, first, axes;
};

double overall_by_gram(const fixed_part& f, const int* perm) {
  const int n = f.n;
  double s = 0;
  for (int j = 0; j < n; ++j) {
    const double* hc = f.h.data() + static_cast<long>(j) * n;
    const double* gc = f.g.data() + static_cast<long>(perm[j]) * n;
    double off = 0;
    for (int i = j + 1; i < n; ++i) off = off + hc[i] * gc[perm[i]];
    s = s + (hc[j] * gc[perm[j]] + 2.0 * off);
  }
  return s;
}

// out: the F of each wanted statistic; ss (or nullptr): its sum of squares S or lambda;
// resid (or nullptr): T - S.
void statistics(const fixed_part& f, scratch& w, const wanted& want, double* out, double* ss,
                double* resid) {
  const int n = f.n, p = f.p, q = f.q;
  const int* perm = w.perm.data();
  const double scale = static_cast<double>(f.df);

  if (want.overall && f.gram) {
    const double s = overall_by_gram(f, perm);
    out[0] = (s / q) / ((f.t - s) / scale);
    if (ss) ss[0] = s;
    if (resid) *resid = f.t - s;
    if (!want.first && !want.axes) return;
  }

  // Weights, w-mean and Cholesky factor of the permuted design.
  const double* lb = f.lb.data();
  const double* mb = f.mb.data();
  if (f.weighted) {
    double sw = 0;
    for (int i = 0; i < n; ++i) {
      w.ws[i] = f.w[perm[i]];
      sw = sw + w.ws[i];
    }
    std::fill(w.mb.begin(), w.mb.end(), 0.0);
    for (int i = 0; i < n; ++i) {
      const double* xi = f.xbt.data() + static_cast<long>(i) * q;
      for (int k = 0; k < q; ++k) w.mb[k] = w.mb[k] + w.ws[i] * xi[k];
    }
    for (int k = 0; k < q; ++k) w.mb[k] = w.mb[k] / sw;
    std::fill(w.nb.begin(), w.nb.end(), 0.0);
    for (int i = 0; i < n; ++i) {
      const double* xi = f.xbt.data() + static_cast<long>(i) * q;
      for (int k = 0; k < q; ++k) w.dv[k] = xi[k] - w.mb[k];
      for (int l = 0; l < q; ++l) {
        const double a = w.ws[i] * w.dv[l];
        double* col = w.nb.data() + static_cast<long>(l) * q;
        for (int k = l; k < q; ++k) col[k] = col[k] + a * w.dv[k];
      }
    }
    if (!cholesky(w.nb.data(), q, w.lb.data())) {
      // A permuted design that the weights make singular: no evidence either way.
      const double nan = std::numeric_limits<double>::quiet_NaN();
      const int count = (want.overall ? 1 : 0) + (want.first || want.axes ? 1 : 0) +
                        (want.axes ? f.naxes - 1 : 0);
      for (int i = 0; i < count; ++i) out[i] = nan;
      return;
    }
    lb = w.lb.data();
    mb = w.mb.data();
  }

  // B = Xb' W*^(1/2) P Y, less the w*-mean of Xb times the column sums of W^(1/2) Y.
  // Four columns at a time share the loads of X; each sum still runs over ascending i.
  double* b = w.b.data();
  for (long x = 0; x < static_cast<long>(q) * p; ++x) b[x] = 0;
  int j = 0;
  for (; j + 4 <= p; j += 4) {
    double* b0 = b + static_cast<long>(j) * q;
    double *b1 = b0 + q, *b2 = b1 + q, *b3 = b2 + q;
    const double* y0 = f.yt.data() + static_cast<long>(j) * n;
    const double *y1 = y0 + n, *y2 = y1 + n, *y3 = y2 + n;
    for (int i = 0; i < n; ++i) {
      const int r = perm[i];
      const double u0 = y0[r], u1 = y1[r], u2 = y2[r], u3 = y3[r];
      const double* xi = f.xbt.data() + static_cast<long>(i) * q;
      for (int k = 0; k < q; ++k) {
        const double xk = xi[k];
        b0[k] = b0[k] + xk * u0;
        b1[k] = b1[k] + xk * u1;
        b2[k] = b2[k] + xk * u2;
        b3[k] = b3[k] + xk * u3;
      }
    }
  }
  for (; j < p; ++j) {
    double* bc = b + static_cast<long>(j) * q;
    const double* yc = f.yt.data() + static_cast<long>(j) * n;
    for (int i = 0; i < n; ++i) {
      const double y = yc[perm[i]];
      const double* xi = f.xbt.data() + static_cast<long>(i) * q;
      for (int k = 0; k < q; ++k) bc[k] = bc[k] + xi[k] * y;
    }
  }
  for (j = 0; j < p; ++j) {
    double* bc = b + static_cast<long>(j) * q;
    for (int k = 0; k < q; ++k) bc[k] = bc[k] - mb[k] * f.c[j];
  }
  forward_solve(lb, q, b, p);  // G1

  double s = 0;
  for (long x = 0; x < static_cast<long>(q) * p; ++x) s = s + b[x] * b[x];
  if (resid && !f.gram) *resid = f.t - s;
  int slot = 0;
  if (want.overall && !f.gram) {
    out[slot] = (s / q) / ((f.t - s) / scale);
    if (ss) ss[slot] = s;
  }
  if (want.overall) ++slot;
  if (!want.first && !want.axes) return;

  // The largest eigenvalue of the Gram matrix of rows k..q of G, lower triangle.
  auto trailing = [&](int k) {
    const int sz = q - k;
    double* m = w.m.data();
    for (int x = 0; x < sz * sz; ++x) m[x] = 0;
    for (int j = 0; j < p; ++j) {
      const double* gc = b + static_cast<long>(j) * q + k;
      for (int l = 0; l < sz; ++l) {
        const double a = gc[l];
        double* col = m + static_cast<long>(l) * sz;
        for (int r = l; r < sz; ++r) col[r] = col[r] + gc[r] * a;
      }
    }
    return largest_eigenvalue(m, sz, w.d.data(), w.e.data());
  };

  const double resid1 = f.t - s;
  const double lambda1 = trailing(0);
  out[slot] = lambda1 / (resid1 / scale);
  if (ss) ss[slot] = lambda1;
  if (!want.axes) return;

  // Lb^-1 C, C = Xb' W*^(1/2) P W^(1/2) Xb less the w*-mean of Xb times the column sums.
  double* cm = w.cm.data();
  const int kmax = f.naxes - 1;  // columns of C needed: axes 1..naxes-1
  for (int l = 0; l < kmax; ++l) {
    double* cc = cm + static_cast<long>(l) * q;
    for (int k = 0; k < q; ++k) cc[k] = 0;
    for (int i = 0; i < n; ++i) {
      const double x = f.xwt[l + static_cast<long>(perm[i]) * q];
      const double* xi = f.xbt.data() + static_cast<long>(i) * q;
      for (int k = 0; k < q; ++k) cc[k] = cc[k] + xi[k] * x;
    }
    for (int k = 0; k < q; ++k) cc[k] = cc[k] - mb[k] * f.e[l];
  }
  forward_solve(lb, q, cm, kmax);

  for (int k = 1; k < f.naxes; ++k) {
    // G(k+1) = G(k) - (Lb^-1 C)(:, k) D(k, :).
    const double* cc = cm + static_cast<long>(k - 1) * q;
    for (int j = 0; j < p; ++j) {
      double* gc = b + static_cast<long>(j) * q;
      const double dj = f.d[(k - 1) + static_cast<long>(j) * q];
      for (int r = 0; r < q; ++r) gc[r] = gc[r] - cc[r] * dj;
    }
    double g2 = 0;
    for (long x = 0; x < static_cast<long>(q) * p; ++x) g2 = g2 + b[x] * b[x];
    const double resid = (f.t - f.dnorm[k]) - g2;
    const double lambda = trailing(k);
    out[slot + k] = lambda / (resid / scale);
    if (ss) ss[slot + k] = lambda;
  }
}

// The fixed part from the analysis; false with the status set when it cannot be tested.
bool prepare(const ordination_input& in, const ordination_result& res,
             const permtest_options& opt, int threads, fixed_part& f, permtest_result& out) {
  const int n = in.n, p = in.p;
  std::vector<int> kept;
  for (int k = 1; k <= in.m; ++k)
    if (std::find(res.left_out.begin(), res.left_out.end(), k) == res.left_out.end())
      kept.push_back(k);
  const int q = static_cast<int>(kept.size());
  out.n = n;
  out.q = q;
  if (q == 0) {
    out.status = permtest_status::no_constraints;
    return false;
  }
  if (n - q - 1 < 1) {
    out.status = permtest_status::no_residual;
    return false;
  }
  f.n = n;
  f.p = p;
  f.q = q;
  f.df = n - q - 1;
  f.weighted = in.method == 2;
  f.w.assign(res.rowweight.begin(), res.rowweight.begin() + n);

  // T and W^(1/2) Y.
  f.yt.resize(static_cast<long>(n) * p);
  f.c.assign(p, 0.0);
  f.t = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) {
      const double y = res.qbar[i + static_cast<long>(j) * n];
      f.t = f.t + y * y;
    }
  for (int j = 0; j < p; ++j)
    for (int i = 0; i < n; ++i) {
      const double y = std::sqrt(f.w[i]) * res.qbar[i + static_cast<long>(j) * n];
      f.yt[i + static_cast<long>(j) * n] = y;
      f.c[j] = f.c[j] + y;
    }

  // The kept X, centred on its w-mean, and N = Xc' W Xc = L L'.
  std::vector<double> xc(static_cast<long>(n) * q), mean(q, 0.0), nmat(q * q, 0.0), l(q * q);
  double sw = 0;
  for (int i = 0; i < n; ++i) sw = sw + f.w[i];
  for (int k = 0; k < q; ++k) {
    const double* col = res.xstd.data() + static_cast<long>(kept[k] - 1) * n;
    for (int i = 0; i < n; ++i) mean[k] = mean[k] + f.w[i] * col[i];
    mean[k] = mean[k] / sw;
    for (int i = 0; i < n; ++i) xc[i + static_cast<long>(k) * n] = col[i] - mean[k];
  }
  for (int k = 0; k < q; ++k)
    for (int j = k; j < q; ++j) {
      double s = 0;
      for (int i = 0; i < n; ++i)
        s = s + f.w[i] * xc[i + static_cast<long>(k) * n] * xc[i + static_cast<long>(j) * n];
      nmat[j + k * q] = s;
    }
  if (!cholesky(nmat.data(), q, l.data())) {
    out.status = permtest_status::singular;
    return false;
  }

  // Bt = L^-1 Xc' W^(1/2) Y (q x p) and the eigenvectors V of Bt Bt', largest first.
  std::vector<double> bt(static_cast<long>(q) * p, 0.0);
  for (int j = 0; j < p; ++j)
    for (int k = 0; k < q; ++k) {
      double s = 0;
      for (int i = 0; i < n; ++i)
        s = s + xc[i + static_cast<long>(k) * n] * f.yt[i + static_cast<long>(j) * n];
      bt[k + static_cast<long>(j) * q] = s;
    }
  forward_solve(l.data(), q, bt.data(), p);
  std::vector<double> v(q * q, 0.0), ev(q), off(q);
  for (int k = 0; k < q; ++k)
    for (int j = 0; j < p; ++j) {
      const double a = bt[k + static_cast<long>(j) * q];
      for (int r = k; r < q; ++r) v[r + k * q] = v[r + k * q] + bt[r + static_cast<long>(j) * q] * a;
    }
  tred2(v.data(), q, q, ev.data(), off.data());
  tqli(ev.data(), off.data(), q, q, v.data());
  std::vector<int> order(q);
  for (int k = 0; k < q; ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return ev[a] > ev[b]; });
  int rank = 0;
  while (rank < q && ev[order[rank]] > rank_tolerance * ev[order[0]] && ev[order[rank]] > 0)
    ++rank;
  out.rank = rank;
  f.naxes = opt.by_axis ? (opt.max_axes >= 0 ? std::min(rank, opt.max_axes) : rank) : 1;
  if (f.naxes < 1) f.naxes = 1;

  // b = L^-T V (q x q), Xb = Xc b, stored transposed; D = V' Bt.
  std::vector<double> bmat(q * q);
  for (int a = 0; a < q; ++a) {
    // Column a: solve L' x = v(:, order[a]) by back substitution.
    double* x = bmat.data() + a * q;
    for (int k = 0; k < q; ++k) x[k] = v[k + order[a] * q];
    for (int i = q - 1; i >= 0; --i) {
      double t = x[i];
      for (int k = i + 1; k < q; ++k) t = t - l[k + i * q] * x[k];
      x[i] = t / l[i + i * q];
    }
  }
  f.xbt.assign(static_cast<long>(q) * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int a = 0; a < q; ++a) {
      double s = 0;
      for (int k = 0; k < q; ++k) s = s + xc[i + static_cast<long>(k) * n] * bmat[k + a * q];
      f.xbt[a + static_cast<long>(i) * q] = s;
    }
  f.d.assign(static_cast<long>(q) * p, 0.0);
  for (int j = 0; j < p; ++j)
    for (int a = 0; a < q; ++a) {
      double s = 0;
      for (int k = 0; k < q; ++k) s = s + v[k + order[a] * q] * bt[k + static_cast<long>(j) * q];
      f.d[a + static_cast<long>(j) * q] = s;
    }
  f.dnorm.assign(q + 1, 0.0);
  for (int a = 0; a < q; ++a) {
    double s = 0;
    for (int j = 0; j < p; ++j) s = s + f.d[a + static_cast<long>(j) * q] * f.d[a + static_cast<long>(j) * q];
    f.dnorm[a + 1] = f.dnorm[a] + s;
  }

  // W^(1/2) (Xb - its w-mean), transposed, with its column sums; the w-mean of Xb and
  // the factor Lb of Xb' W Xb for the data.
  f.mb.assign(q, 0.0);
  for (int i = 0; i < n; ++i)
    for (int a = 0; a < q; ++a) f.mb[a] = f.mb[a] + f.w[i] * f.xbt[a + static_cast<long>(i) * q];
  for (int a = 0; a < q; ++a) f.mb[a] = f.mb[a] / sw;
  f.xwt.resize(static_cast<long>(q) * n);
  f.e.assign(q, 0.0);
  std::vector<double> nb(q * q, 0.0);
  for (int i = 0; i < n; ++i) {
    const double r = std::sqrt(f.w[i]);
    for (int a = 0; a < q; ++a) {
      const double x = f.xbt[a + static_cast<long>(i) * q] - f.mb[a];
      f.xwt[a + static_cast<long>(i) * q] = r * (r * x);
      f.e[a] = f.e[a] + f.xwt[a + static_cast<long>(i) * q];
    }
    for (int a = 0; a < q; ++a) {
      const double xa = f.xbt[a + static_cast<long>(i) * q] - f.mb[a];
      for (int r2 = a; r2 < q; ++r2)
        nb[r2 + a * q] = nb[r2 + a * q] + (f.w[i] * xa) * (f.xbt[r2 + static_cast<long>(i) * q] - f.mb[r2]);
    }
  }
  f.lb.resize(q * q);
  if (!cholesky(nb.data(), q, f.lb.data())) {
    out.status = permtest_status::singular;
    return false;
  }

  // The n x n route of the RDA overall test, when it costs less than B and fits.
  const double direct = static_cast<double>(n) * q * p;
  f.gram = !f.weighted && opt.overall && static_cast<double>(n) * n < direct && n <= 4000;
  if (f.gram) {
    // H = Xo Xo' with Xo = Xc L^-T (orthonormal columns); G = Y Y'.
    std::vector<double> xot(static_cast<long>(q) * n);  // Xo transposed
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < q; ++k) xot[k + static_cast<long>(i) * q] = xc[i + static_cast<long>(k) * n];
    forward_solve(l.data(), q, xot.data(), n);
    std::vector<double> yrows(static_cast<long>(p) * n);  // Y transposed
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < p; ++k) yrows[k + static_cast<long>(i) * p] = res.qbar[i + static_cast<long>(k) * n];
    f.h.assign(static_cast<long>(n) * n, 0.0);
    f.g.assign(static_cast<long>(n) * n, 0.0);
    // Each element is one sum in a fixed order, so the columns may go to any thread.
    auto columns = [&](int from, int step) {
      for (int j = from; j < n; j += step)
        for (int i = j; i < n; ++i) {
          const double* xi = xot.data() + static_cast<long>(i) * q;
          const double* xj = xot.data() + static_cast<long>(j) * q;
          double s = 0;
          for (int k = 0; k < q; ++k) s = s + xi[k] * xj[k];
          f.h[i + static_cast<long>(j) * n] = s;
          f.h[j + static_cast<long>(i) * n] = s;
          const double* yi = yrows.data() + static_cast<long>(i) * p;
          const double* yj = yrows.data() + static_cast<long>(j) * p;
          double t = 0;
          for (int k = 0; k < p; ++k) t = t + yi[k] * yj[k];
          f.g[i + static_cast<long>(j) * n] = t;
          f.g[j + static_cast<long>(i) * n] = t;
        }
    };
    const int nt = std::max(1, std::min(threads, n / 16));
    std::vector<std::thread> pool;
    for (int t = 1; t < nt; ++t) pool.emplace_back(columns, t, nt);
    columns(0, nt);
    for (auto& t : pool) t.join();
  }
  return true;
}

}  // namespace

permtest_result permtest(const ordination_input& in, const ordination_result& res,
                         const permtest_options& opt) {
  permtest_result out;
  fixed_part f;
  int threads = opt.threads > 0 ? opt.threads : kernel_threads();
  if (threads < 1) threads = 1;
  if (!prepare(in, res, opt, threads, f, out)) return out;
  const double unit = f.weighted ? 1.0 : 1.0 / (in.n - 1.0);
  out.total = f.t * unit;

  const wanted want{opt.overall, opt.first || opt.by_axis, opt.by_axis && f.naxes > 1};
  const int nstat = (want.overall ? 1 : 0) + (want.first ? 1 : 0) + (want.axes ? f.naxes - 1 : 0);
  if (nstat == 0) return out;

  // The data: the identity permutation through the same code as every permutation.
  std::vector<double> observed(nstat), inertia(nstat);
  double residual = 0;
  {
    scratch w(f);
    for (int i = 0; i < f.n; ++i) w.perm[i] = i;
    statistics(f, w, want, observed.data(), inertia.data(), &residual);
  }

  const int nperm = std::max(0, opt.permutations);
  std::vector<double> fperm(static_cast<long>(nperm) * nstat);
  const int nblocks = (nperm + block - 1) / block;
  threads = std::min(threads, std::max(1, nblocks));
  std::atomic<int> next_block{0};
  std::atomic<long> done{0};
  std::atomic<bool> stopped{false};

  auto work = [&](bool report) {
    scratch w(f);
    for (;;) {
      if (opt.cancel && opt.cancel->load()) {
        stopped = true;
        return;
      }
      const int blk = next_block.fetch_add(1);
      if (blk >= nblocks) return;
      const int first = blk * block, last = std::min(nperm, first + block);
      for (int k = first; k < last; ++k) {
        random_permutation(opt.seed, static_cast<std::uint64_t>(k) + 1, f.n, w.perm.data());
        statistics(f, w, want, fperm.data() + static_cast<long>(k) * nstat, nullptr, nullptr);
      }
      const long now = done.fetch_add(last - first) + (last - first);
      if (report && opt.progress) opt.progress(now, nperm);
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work, false);
  work(true);
  for (auto& t : pool) t.join();
  const bool cancelled = stopped.load() || (opt.cancel && opt.cancel->load() && done.load() < nperm);
  if (opt.progress) opt.progress(done.load(), nperm);

  // The tests, in order: overall, first, axes 2.. .
  int slot = 0;
  auto add = [&](const char* name, int axis, int df) {
    permutation_test t;
    t.name = name;
    t.axis = axis;
    t.df = df;
    t.df_residual = f.df;
    t.inertia = inertia[slot] * unit;
    t.f = observed[slot];
    t.seed = opt.seed;
    if (cancelled) {
      t.p = std::numeric_limits<double>::quiet_NaN();
    } else {
      t.permutations = nperm;
      t.permuted_f.resize(nperm);
      const double bar = t.f - tie_tolerance * std::fabs(t.f);
      for (int k = 0; k < nperm; ++k) {
        const double x = fperm[static_cast<long>(k) * nstat + slot];
        t.permuted_f[k] = x;
        if (x >= bar) ++t.greater_equal;
      }
      t.p = (1.0 + t.greater_equal) / (nperm + 1.0);
    }
    out.tests.push_back(std::move(t));
    ++slot;
  };
  if (want.overall) add("overall", 0, f.q);
  const int first_slot = slot;
  if (opt.first) add("first", 1, 1);
  if (opt.by_axis) {
    // Axis 1 is the first-axis test.
    slot = first_slot;
    add("axis", 1, 1);
    for (int k = 2; k <= f.naxes; ++k) add("axis", k, 1);
  }
  for (auto& t : out.tests) t.residual_inertia = residual * unit;
  out.status = cancelled ? permtest_status::cancelled : permtest_status::done;
  return out;
}
