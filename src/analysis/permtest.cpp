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
// For RDA the weights do not move, so Nb and Lb are set once. The fixed-weight form of the
// CCA is the same computation with the weights held: Xb is replaced by Xw = W^(1/2) (Xb less
// its w-mean), whose Lb is that of the data, Y by Q-bar itself, and the w-mean by 0, so that
// B = Xw' P Y and C = Xw' P Xw. An RDA overall test with
// n smaller than the work of B uses S = sum over i, j of H(i, j) G(pi(i), pi(j)) with the
// hat matrix H of X and G = Y Y', both set once.
//
// Every sum runs in a fixed order over ascending indices (the kernels' products and
// solves, and the few vector sums here), and each permutation is computed by one thread
// from its own index, so the results do not depend on the threads. The work of each
// permutation (B, a CCA's Nb, the Gram matrix of G1, the solves with Lb, and the fits of
// the partial and term tests) is done in the register tiles of permtest_tiles.h, each sum
// with the terms, roundings and order of the kernel it replaces (gram, cross_product,
// solve_lower), so with their bits: only the order in which the independent sums advance
// changes. The permuted rows of Y are read through the permutation from panels packed
// once. The largest eigenvalue comes from the eigenvalues alone (tred2_values,
// tqli_values_try), the bits of the full decomposition.
#include "analysis/permtest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <thread>

#include "analysis/alias.h"
#include "analysis/permtest_tiles.h"
#include "analysis/random.h"
#include "kernels/cholesky.h"
#include "kernels/gram.h"
#include "kernels/threads.h"
#include "kernels/triangular.h"
#include "kernels/tridiag.h"

namespace {

// Ties within this relative distance of the observed F count as greater or equal.
constexpr double tie_tolerance = 1.4901161193847656e-08;  // 2^-26
// Canonical axes whose eigenvalue is at most this fraction of the first are not axes.
constexpr double rank_tolerance = relative_eigenvalue_limit;  // as the analysis counts them
// Permutations a thread takes at a time.
constexpr long block = 8;
// A pivot of the Cholesky factor below this fraction of its diagonal element marks a
// column that is (nearly) a combination of the previous ones.
constexpr double collinear_tolerance = 1e-10;

long square(int q) { return static_cast<long>(q) * q; }

// The sum of the squares of count values, in storage order.
double sum_of_squares(const double* x, long count) {
  double s = 0;
  for (long i = 0; i < count; ++i) s = s + x[i] * x[i];
  return s;
}

// The sum of the first n weights, in order.
double weight_sum(const std::vector<double>& w, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) s = s + w[i];
  return s;
}

// A design of n rows and `columns` columns whose first c are the covariables of `in`
// (the rest zero, for the caller to fill).
std::vector<double> covariables_first(const ordination_input& in, int n, int c, int columns) {
  std::vector<double> x(static_cast<long>(n) * columns);
  for (int k = 0; k < c; ++k)
    std::copy(in.z + static_cast<long>(k) * in.ldz, in.z + static_cast<long>(k) * in.ldz + n,
              x.begin() + static_cast<long>(k) * n);
  return x;
}

// The design of a partial test: the covariables, then the q kept columns of the result's
// standardised X (numbers from 1).
std::vector<double> covariables_then_kept(const ordination_input& in, const ordination_result& res,
                                          const std::vector<int>& kept, int n, int c, int q) {
  std::vector<double> x = covariables_first(in, n, c, q + c);
  for (int k = 0; k < q; ++k)
    std::copy(res.xstd.begin() + static_cast<long>(kept[k] - 1) * n, res.xstd.begin() + static_cast<long>(kept[k]) * n,
              x.begin() + static_cast<long>(c + k) * n);
  return x;
}

// C = C - u v' for the rows x cols matrix C (leading dimension ldc); v(j) at v[j * incv].
void subtract_outer(double* c, int ldc, int rows, int cols, const double* u, const double* v,
                    int incv) {
  for (int j = 0; j < cols; ++j) {
    double* cj = c + static_cast<long>(j) * ldc;
    const double vj = v[static_cast<long>(j) * incv];
    for (int r = 0; r < rows; ++r) cj[r] = cj[r] - u[r] * vj;
  }
}

// The products of a permutation go through the register tiles (permtest_tiles.h), which
// take X packed in tiles of 4 of its columns and Y in panels of 8: for each tile (panel)
// its n rows of 4 (8) values one after the other, the columns past the last 0.
int tiles(int count, int size) { return (count + size - 1) / size; }

// The n x cols matrix A, element (i, k) at a[i * row + k * col], packed in pieces of
// width columns into out: tiles(cols, width) * n * width values.
void pack(const double* a, long row, long col, int n, int cols, int width, double* out) {
  const int t = tiles(cols, width);
  for (int b = 0; b < t; ++b)
    for (int i = 0; i < n; ++i)
      for (int l = 0; l < width; ++l) {
        const int k = width * b + l;
        out[(static_cast<long>(b) * n + i) * width + l] = k < cols ? a[i * row + k * col] : 0.0;
      }
}

void pack(const double* a, long row, long col, int n, int cols, int width, std::vector<double>& out) {
  out.resize(static_cast<long>(tiles(cols, width)) * n * width);
  pack(a, row, col, n, cols, width, out.data());
}

// The lower triangle of A' W A (q x q, leading dimension q) with the same sums as the
// kernels' gram (each term (w(i) A(i, l)) A(i, k), or A(i, l) A(i, k) when w is nullptr,
// ascending i from 0): element (i, k) of A (n x q) at a[i * row + k * col], xpk and tpk
// scratch for A in tiles of 4 and W A in panels of 8.
void weighted_gram(const double* a, long row, long col, int q, int n, const double* w, double* xpk, double* tpk,
                   double* c) {
  pack(a, row, col, n, q, 4, xpk);
  pack(a, row, col, n, q, 8, tpk);
  if (w) {
    const int jt = tiles(q, 8);
    for (int b = 0; b < jt; ++b)
      for (int i = 0; i < n; ++i)
        for (int l = 0; l < 8; ++l) {
          double& v = tpk[(static_cast<long>(b) * n + i) * 8 + l];
          v = w[i] * v;
        }
  }
  active_tile_set().product(xpk, q, n, tpk, q, nullptr, true, c);
}

// The w-means of the q columns of the n x q matrix whose rows are the columns of xt
// (q x n), sw the sum of w: mean(k) = (sum over i of w(i) X(i, k)) / sw.
void weighted_means(const double* xt, int q, int n, const double* w, double sw, double* mean) {
  std::fill(mean, mean + q, 0.0);
  for (int i = 0; i < n; ++i) {
    const double* xi = xt + static_cast<long>(i) * q;
    for (int k = 0; k < q; ++k) mean[k] = mean[k] + w[i] * xi[k];
  }
  for (int k = 0; k < q; ++k) mean[k] = mean[k] / sw;
}

// xt less its means, column by column: out(k, i) = xt(k, i) - mean(k), both q x n.
void centre_rows(const double* xt, int q, int n, const double* mean, double* out) {
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < q; ++k)
      out[k + static_cast<long>(i) * q] = xt[k + static_cast<long>(i) * q] - mean[k];
}

// The largest eigenvalue of the symmetric s x s matrix a (lower triangle, leading
// dimension s; destroyed) into top. d, e: s scratch values each. False when the
// eigenanalysis does not converge. The eigenvalues alone, the bits of the full
// decomposition (tred2 and tqli) without its eigenvectors.
bool largest_eigenvalue(double* a, int s, double* d, double* e, double& top) {
  if (s == 1) {
    top = a[0];
    return true;
  }
  tred2_values(a, s, s, d, e);
  if (!tqli_values_try(d, e, s)) return false;
  top = d[0];
  for (int i = 1; i < s; ++i)
    if (d[i] > top) top = d[i];
  return true;
}

// What does not change from one permutation to the next.
struct fixed_part {
  int n = 0, p = 0, q = 0, df = 0;
  bool weighted = false;          // CCA: the weights move with the rows
  std::vector<double> w;          // n row weights
  std::vector<double> yt;         // n x p: W^(1/2) Y
  std::vector<double> c;          // p: column sums of yt (0 but for rounding)
  std::vector<double> xpack;      // Xb in tiles of 4 columns
  std::vector<double> ypack;      // yt in panels of 8 columns, rows in the data's order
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
  std::vector<double> h, g;       // n x n: hat matrix of X (lower triangle), Y Y'
};

// An array whose cache lines hold nothing else, so that the scratches of two threads,
// made one after the other on the calling thread, never share a line.
template <class T>
class own_lines {
 public:
  explicit own_lines(long count) : store_(count + 2 * pad) {
    const auto at = reinterpret_cast<std::uintptr_t>(store_.data());
    first_ = store_.data() + (line - at % line) % line / sizeof(T);
  }
  T* data() { return first_; }
  T* begin() { return first_; }
  T& operator[](long i) { return first_[i]; }

 private:
  static constexpr std::size_t line = 64;
  static constexpr long pad = line / sizeof(T);
  std::vector<T> store_;  // moved, it keeps its elements where they are
  T* first_;
};

// Scratch of one thread.
struct scratch {
  own_lines<int> perm;
  own_lines<double> ws, xcen, nb, lb, mb, b, cm, m, d, e, xpk, tpk, panel, gx, gt, held_d, held_e;
  // In the permutations of a first-axis test, the tridiagonal form of one permutation waits
  // here for the next one's, so that the eigenvalues of the two are found side by side
  // (tqli_values_two); held_out: where its F goes, held_denominator: (T - S) / df.
  bool pairs = false, held = false;
  double* held_out = nullptr;
  double held_denominator = 0;
  explicit scratch(const fixed_part& f)
      : perm(f.n), ws(f.weighted ? f.n : 0), xcen(f.weighted ? static_cast<long>(f.q) * f.n : 0),
        nb(square(f.q)), lb(square(f.q)), mb(f.q), b(static_cast<long>(f.q) * f.p),
        cm(square(f.q)), m(square(f.q)), d(f.q), e(f.q),
        xpk(f.weighted ? static_cast<long>(f.n) * 4 * tiles(f.q, 4) : 0),
        tpk(f.weighted ? static_cast<long>(f.n) * 8 * tiles(f.q, 8) : 0), panel(64L * f.q),
        gx(static_cast<long>(f.p) * 4 * tiles(f.q, 4)), gt(static_cast<long>(f.p) * 8 * tiles(f.q, 8)),
        held_d(f.q), held_e(f.q) {}
  scratch(scratch&&) = default;
  scratch(const scratch&) = delete;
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

// The weights, w-mean and Cholesky factor of the design permuted by w.perm, into w; false
// when the permuted weights make it singular.
bool permuted_design(const fixed_part& f, scratch& w) {
  const int n = f.n, q = f.q;
  double sw = 0;
  for (int i = 0; i < n; ++i) {
    w.ws[i] = f.w[w.perm[i]];
    sw = sw + w.ws[i];
  }
  weighted_means(f.xbt.data(), q, n, w.ws.data(), sw, w.mb.data());
  centre_rows(f.xbt.data(), q, n, w.mb.data(), w.xcen.data());
  weighted_gram(w.xcen.data(), q, 1, q, n, w.ws.data(), w.xpk.data(), w.tpk.data(), w.nb.data());
  return cholesky(w.nb.data(), q, q, w.lb.data(), q, collinear_tolerance);
}

// The largest eigenvalue of the Gram matrix of rows k..q of G (q x p in g), into top.
bool trailing_eigenvalue(const fixed_part& f, scratch& w, const double* g, int k, double& top) {
  const int sz = f.q - k;
  std::fill(w.m.begin(), w.m.begin() + square(sz), 0.0);
  weighted_gram(g + k, f.q, 1, sz, f.p, nullptr, w.gx.data(), w.gt.data(), w.m.data());
  return largest_eigenvalue(w.m.data(), sz, w.d.data(), w.e.data(), top);
}

double largest(const double* d, int s) {
  double top = d[0];
  for (int i = 1; i < s; ++i)
    if (d[i] > top) top = d[i];
  return top;
}

// The first-axis F of G1 (q x p in g, q > 1) into out, in pairs of permutations: the
// tridiagonal form of the Gram matrix of G1 (tred2_values) is held until the next
// permutation's, then the eigenvalues of both are found at once. The same bits as
// trailing_eigenvalue. False when an eigenanalysis does not converge.
bool paired_first_axis(const fixed_part& f, scratch& w, const double* g, double* out, double denominator) {
  const int q = f.q;
  std::fill(w.m.begin(), w.m.begin() + square(q), 0.0);
  weighted_gram(g, q, 1, q, f.p, nullptr, w.gx.data(), w.gt.data(), w.m.data());
  if (!w.held) {
    tred2_values(w.m.data(), q, q, w.held_d.data(), w.held_e.data());
    w.held = true;
    w.held_out = out;
    w.held_denominator = denominator;
    return true;
  }
  tred2_values(w.m.data(), q, q, w.d.data(), w.e.data());
  bool ok1, ok2;
  tqli_values_two(w.held_d.data(), w.held_e.data(), w.d.data(), w.e.data(), q, ok1, ok2);
  w.held = false;
  if (!ok1 || !ok2) return false;
  *w.held_out = largest(w.held_d.data(), q) / w.held_denominator;
  *out = largest(w.d.data(), q) / denominator;
  return true;
}

// The permutation held by paired_first_axis, alone; false when it does not converge.
bool release_held(scratch& w, int q) {
  if (!w.held) return true;
  w.held = false;
  if (!tqli_values_try(w.held_d.data(), w.held_e.data(), q)) return false;
  *w.held_out = largest(w.held_d.data(), q) / w.held_denominator;
  return true;
}

// out: the F of each wanted statistic; ss (or nullptr): its sum of squares S or lambda;
// resid (or nullptr): T - S. False when an eigenanalysis does not converge.
bool statistics(const fixed_part& f, scratch& w, const wanted& want, double* out, double* ss,
                double* resid) {
  const int n = f.n, p = f.p, q = f.q;
  const long qp = static_cast<long>(q) * p;
  const int* perm = w.perm.data();
  const double scale = static_cast<double>(f.df);

  if (want.overall && f.gram) {
    const double s = overall_by_gram(f, perm);
    out[0] = (s / q) / ((f.t - s) / scale);
    if (ss) ss[0] = s;
    if (resid) *resid = f.t - s;
    if (!want.first && !want.axes) return true;
  }

  const double* lb = f.lb.data();
  const double* mb = f.mb.data();
  if (f.weighted) {
    if (!permuted_design(f, w)) {
      // A permuted design that the weights make singular: no evidence either way.
      const double nan = std::numeric_limits<double>::quiet_NaN();
      const int count = (want.overall ? 1 : 0) + (want.first || want.axes ? 1 : 0) +
                        (want.axes ? f.naxes - 1 : 0);
      std::fill(out, out + count, nan);
      return true;
    }
    lb = w.lb.data();
    mb = w.mb.data();
  }

  // G1 = Lb^-1 B, B = Xb' W*^(1/2) P Y less the w*-mean of Xb times the column sums of
  // W^(1/2) Y.
  double* b = w.b.data();
  active_tile_set().product(f.xpack.data(), q, n, f.ypack.data(), p, perm, false, b);
  subtract_outer(b, q, q, p, mb, f.c.data(), 1);
  const double s = active_tile_set().solve_lower(lb, q, b, p, w.panel.data());  // |G1|^2
  if (resid && !f.gram) *resid = f.t - s;
  int slot = 0;
  if (want.overall && !f.gram) {
    out[slot] = (s / q) / ((f.t - s) / scale);
    if (ss) ss[slot] = s;
  }
  if (want.overall) ++slot;
  if (!want.first && !want.axes) return true;

  if (w.pairs && !want.axes && q > 1) return paired_first_axis(f, w, b, out + slot, (f.t - s) / scale);
  double lambda1;
  if (!trailing_eigenvalue(f, w, b, 0, lambda1)) return false;
  out[slot] = lambda1 / ((f.t - s) / scale);
  if (ss) ss[slot] = lambda1;
  if (!want.axes) return true;

  // Lb^-1 C, C = Xb' W*^(1/2) P W^(1/2) Xb less the w*-mean of Xb times the column sums;
  // the columns of axes 1..naxes-1 only.
  double* cm = w.cm.data();
  const int kmax = f.naxes - 1;
  cross_product(stored::transposed, stored::transposed, n, q, kmax, f.xbt.data(), q,
                f.xwt.data(), q, perm, cm, q);
  subtract_outer(cm, q, q, kmax, mb, f.e.data(), 1);
  solve_lower(lb, q, q, cm, kmax, q);

  for (int k = 1; k < f.naxes; ++k) {
    // G(k+1) = G(k) - (Lb^-1 C)(:, k) D(k, :).
    subtract_outer(b, q, q, p, cm + static_cast<long>(k - 1) * q, f.d.data() + (k - 1), q);
    const double residual = (f.t - f.dnorm[k]) - sum_of_squares(b, qp);
    double lambda;
    if (!trailing_eigenvalue(f, w, b, k, lambda)) return false;
    out[slot + k] = lambda / (residual / scale);
    if (ss) ss[slot + k] = lambda;
  }
  return true;
}

// The variables of X that the analysis kept (from 1).
std::vector<int> kept_variables(const ordination_input& in, const ordination_result& res) {
  std::vector<int> kept;
  for (int k = 1; k <= in.m; ++k)
    if (std::find(res.left_out.begin(), res.left_out.end(), k) == res.left_out.end())
      kept.push_back(k);
  return kept;
}

// T and W^(1/2) Y with its column sums.
void set_response(const ordination_result& res, fixed_part& f) {
  const int n = f.n, p = f.p;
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
}

// Xb in tiles and yt in panels, for the products of the permutations.
void set_rows(fixed_part& f) {
  const int n = f.n, p = f.p;
  pack(f.xbt.data(), f.q, 1, n, f.q, 4, f.xpack);
  pack(f.yt.data(), 1, n, n, p, 8, f.ypack);
}

// The canonical axes of the data: Bt = L^-1 Xc' W^(1/2) Y (q x p), from the kept X centred
// on its w-mean (xc, n x q) and the Cholesky factor L of Xc' W Xc, and the eigenvectors of
// Bt Bt', largest first, into vo. Sets out.rank and f.naxes; false when the eigenanalysis
// does not converge.
bool canonical_axes(const std::vector<double>& xc, const std::vector<double>& l,
                    const permtest_options& opt, fixed_part& f, permtest_result& out,
                    std::vector<double>& bt, std::vector<double>& vo) {
  const int n = f.n, p = f.p, q = f.q;
  bt.resize(static_cast<long>(q) * p);
  cross_product(stored::as_is, stored::as_is, n, q, p, xc.data(), n, f.yt.data(), n, nullptr,
                bt.data(), q);
  solve_lower(l.data(), q, q, bt.data(), p, q);
  std::vector<double> v(square(q), 0.0), ev(q), off(q);
  gram(stored::transposed, p, q, bt.data(), q, nullptr, v.data(), q);
  tred2(v.data(), q, q, ev.data(), off.data());
  if (!tqli_try(ev.data(), off.data(), q, q, v.data())) return false;
  std::vector<int> order(q);
  for (int k = 0; k < q; ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return ev[a] > ev[b]; });
  vo.resize(square(q));
  for (int a = 0; a < q; ++a)
    std::copy(v.begin() + static_cast<long>(order[a]) * q,
              v.begin() + static_cast<long>(order[a] + 1) * q, vo.begin() + static_cast<long>(a) * q);
  int rank = 0;
  while (rank < q && ev[order[rank]] > rank_tolerance * ev[order[0]] && ev[order[rank]] > 0)
    ++rank;
  out.rank = rank;
  f.naxes = opt.by_axis ? (opt.max_axes >= 0 ? std::min(rank, opt.max_axes) : rank) : 1;
  if (f.naxes < 1) f.naxes = 1;
  return true;
}

// The basis Xb = Xc L^-T V of the axes, stored transposed, and the fitted values D = V' Bt
// of the data in it, with their partial sums of squares by axis.
void set_basis(const std::vector<double>& xc, const std::vector<double>& l,
               const std::vector<double>& bt, const std::vector<double>& vo, fixed_part& f) {
  const int n = f.n, p = f.p, q = f.q;
  std::vector<double> lv = vo;
  solve_lower_transposed(l.data(), q, q, lv.data(), q, q);
  f.xbt.resize(static_cast<long>(q) * n);
  cross_product(stored::as_is, stored::transposed, q, q, n, lv.data(), q, xc.data(), n, nullptr,
                f.xbt.data(), q);
  f.d.resize(static_cast<long>(q) * p);
  cross_product(stored::as_is, stored::as_is, q, q, p, vo.data(), q, bt.data(), q, nullptr,
                f.d.data(), q);
  f.dnorm.assign(q + 1, 0.0);
  for (int a = 0; a < q; ++a) {
    double s = 0;
    for (int j = 0; j < p; ++j) {
      const double x = f.d[a + static_cast<long>(j) * q];
      s = s + x * x;
    }
    f.dnorm[a + 1] = f.dnorm[a] + s;
  }
}

// W^(1/2) (Xb - its w-mean), transposed, with its column sums; the w-mean of Xb and the
// factor Lb of Xb' W Xb for the data (sw the sum of the weights). False when singular.
bool set_design(double sw, fixed_part& f) {
  const int n = f.n, q = f.q;
  f.mb.resize(q);
  weighted_means(f.xbt.data(), q, n, f.w.data(), sw, f.mb.data());
  std::vector<double> xcen(static_cast<long>(q) * n);
  centre_rows(f.xbt.data(), q, n, f.mb.data(), xcen.data());
  f.xwt.resize(static_cast<long>(q) * n);
  f.e.assign(q, 0.0);
  for (int i = 0; i < n; ++i) {
    const double r = std::sqrt(f.w[i]);
    for (int a = 0; a < q; ++a) {
      const long at = a + static_cast<long>(i) * q;
      f.xwt[at] = r * (r * xcen[at]);
      f.e[a] = f.e[a] + f.xwt[at];
    }
  }
  std::vector<double> nb(square(q));
  gram(stored::transposed, n, q, xcen.data(), q, f.w.data(), nb.data(), q);
  f.lb.resize(square(q));
  return cholesky(nb.data(), q, q, f.lb.data(), q, collinear_tolerance);
}

// H = Xo Xo' (lower triangle) with Xo = Xc L^-T, orthonormal columns, and G = Y Y', for the
// RDA overall test on the n x n cross-products.
void set_cross_products(const ordination_result& res, const std::vector<double>& xc,
                        const std::vector<double>& l, fixed_part& f) {
  const int n = f.n, p = f.p, q = f.q;
  std::vector<double> xot(static_cast<long>(q) * n);  // Xo transposed
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < q; ++k) xot[k + static_cast<long>(i) * q] = xc[i + static_cast<long>(k) * n];
  solve_lower(l.data(), q, q, xot.data(), n, q);
  std::vector<double> yrows(static_cast<long>(p) * n);  // Y transposed
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < p; ++k) yrows[k + static_cast<long>(i) * p] = res.qbar[i + static_cast<long>(k) * n];
  f.h.resize(static_cast<long>(n) * n);
  f.g.resize(static_cast<long>(n) * n);
  gram(stored::as_is, q, n, xot.data(), q, nullptr, f.h.data(), n);
  gram(stored::as_is, p, n, yrows.data(), p, nullptr, f.g.data(), n);
  for (long j = 0; j < n; ++j)
    for (long i = j + 1; i < n; ++i) f.g[j + i * n] = f.g[i + j * n];
}

// The fixed part from the analysis; false with the status set when it cannot be tested.
bool prepare(const ordination_input& in, const ordination_result& res,
             const permtest_options& opt, fixed_part& f, permtest_result& out) {
  const int n = in.n, p = in.p;
  const std::vector<int> kept = kept_variables(in, res);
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
  f.weighted = in.method == ordination_method::cca;
  f.w.assign(res.rowweight.begin(), res.rowweight.begin() + n);
  set_response(res, f);

  // The kept X centred on its w-mean, and N = Xc' W Xc = L L'.
  std::vector<double> xc(static_cast<long>(n) * q), mean(q, 0.0), nmat(square(q)), l(square(q));
  const double sw = weight_sum(f.w, n);
  for (int k = 0; k < q; ++k) {
    const double* col = res.xstd.data() + static_cast<long>(kept[k] - 1) * n;
    for (int i = 0; i < n; ++i) mean[k] = mean[k] + f.w[i] * col[i];
    mean[k] = mean[k] / sw;
    for (int i = 0; i < n; ++i) xc[i + static_cast<long>(k) * n] = col[i] - mean[k];
  }
  gram(stored::as_is, n, q, xc.data(), n, f.w.data(), nmat.data(), q);
  if (!cholesky(nmat.data(), q, q, l.data(), q, collinear_tolerance)) {
    out.status = permtest_status::singular;
    return false;
  }
  std::vector<double> bt, vo;
  if (!canonical_axes(xc, l, opt, f, out, bt, vo)) {
    out.status = permtest_status::no_convergence;
    return false;
  }
  set_basis(xc, l, bt, vo, f);
  if (!set_design(sw, f)) {
    out.status = permtest_status::singular;
    return false;
  }

  // The n x n route of the RDA overall test, when it costs less than B and fits.
  const double direct = static_cast<double>(n) * q * p;
  f.gram = !f.weighted && opt.overall && static_cast<double>(n) * n < direct && n <= 4000;
  if (f.gram) set_cross_products(res, xc, l, f);
  set_rows(f);
  return true;
}

// The fixed-weight form of a CCA (see above), after the observed statistics: the design is
// Xw = W^(1/2) (Xb less its w-mean) for every permutation, Lb that of the data, and the
// permuted rows are those of Q-bar.
void hold_weights(const ordination_result& res, fixed_part& f) {
  const int n = f.n, p = f.p, q = f.q;
  for (int i = 0; i < n; ++i) {
    const double r = std::sqrt(f.w[i]);
    for (int a = 0; a < q; ++a) {
      const long at = a + static_cast<long>(i) * q;
      f.xbt[at] = r * (f.xbt[at] - f.mb[a]);
    }
  }
  f.xwt = f.xbt;
  std::fill(f.mb.begin(), f.mb.end(), 0.0);
  std::fill(f.e.begin(), f.e.end(), 0.0);
  std::fill(f.c.begin(), f.c.end(), 0.0);
  std::copy(res.qbar.begin(), res.qbar.begin() + static_cast<long>(n) * p, f.yt.begin());
  set_rows(f);
  f.weighted = false;
}

// How the permutations ended.
enum class ending { done, cancelled, no_convergence };

// The statistics of permutations 1..N into fperm (nstat each, permutation k at k - 1), in
// blocks that the parts take in turn on the kernels' pool. Each part has its own scratch,
// made here by make() on the calling thread, which is also the only one to report
// progress; step(scratch, perm, out) computes one permutation's statistics into out,
// false when an eigenanalysis does not converge.
template <class Scratch, class Make, class Step, class Finish>
ending permute_blocks(int n, int nstat, const permtest_options& opt, std::vector<double>& fperm, Make make,
                      Step step, Finish finish) {
  const long nperm = std::max(0, opt.permutations);
  fperm.assign(static_cast<std::size_t>(nperm) * nstat, 0.0);
  const long nblocks = nperm / block + (nperm % block != 0 ? 1 : 0);
  const int threads = opt.threads > 0 ? opt.threads : kernel_threads();
  const int parts = static_cast<int>(std::max(1L, std::min<long>(threads, nblocks)));
  std::vector<Scratch> scratches;
  std::vector<own_lines<int>> perms;
  scratches.reserve(parts);
  perms.reserve(parts);
  for (int k = 0; k < parts; ++k) {
    scratches.push_back(make());
    perms.emplace_back(n);
  }
  std::atomic<long> next_block{0};
  std::atomic<long> done{0};
  std::atomic<bool> stopped{false}, failed{false};
  const std::thread::id caller = std::this_thread::get_id();
  auto work = [&](int part) {
    Scratch& w = scratches[part];
    int* perm = perms[part].data();
    const bool report = std::this_thread::get_id() == caller;
    for (;;) {
      if (failed.load()) return;
      if (opt.cancel && opt.cancel->load()) {
        stopped = true;
        return;
      }
      const long blk = next_block.fetch_add(1);
      if (blk >= nblocks) return;
      const long first = blk * block, last = std::min(nperm, first + block);
      for (long k = first; k < last; ++k) {
        random_permutation(opt.seed, static_cast<std::uint64_t>(k) + 1, n, perm);
        if (!step(w, perm, fperm.data() + static_cast<std::size_t>(k) * nstat)) {
          failed = true;
          return;
        }
      }
      if (!finish(w)) {
        failed = true;
        return;
      }
      const long now = done.fetch_add(last - first) + (last - first);
      if (report && opt.progress) opt.progress(now, nperm);
    }
  };
  run_parts(parts, work);
  if (failed.load()) return ending::no_convergence;
  const bool cancelled = stopped.load() || (opt.cancel && opt.cancel->load() && done.load() < nperm);
  if (opt.progress) opt.progress(done.load(), nperm);
  return cancelled ? ending::cancelled : ending::done;
}

// The same without work at the end of a block.
template <class Scratch, class Make, class Step>
ending permute_blocks(int n, int nstat, const permtest_options& opt, std::vector<double>& fperm, Make make,
                      Step step) {
  return permute_blocks<Scratch>(n, nstat, opt, fperm, make, step, [](Scratch&) { return true; });
}

ending permute(const fixed_part& f, const wanted& want, int nstat, const permtest_options& opt,
               std::vector<double>& fperm) {
  return permute_blocks<scratch>(
      f.n, nstat, opt, fperm,
      [&] {
        scratch w(f);
        w.pairs = true;
        return w;
      },
      [&](scratch& w, const int* perm, double* out) {
        std::copy(perm, perm + f.n, w.perm.data());
        return statistics(f, w, want, out, nullptr, nullptr);
      },
      [&](scratch& w) { return release_held(w, f.q); });
}

// One test of a permutation statistic: its p from the permuted values (slot of nstat).
void count_permuted(permutation_test& t, const std::vector<double>& fperm, int nstat, int slot, long nperm,
                    bool cancelled) {
  if (cancelled) {
    t.p = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  t.permutations = static_cast<int>(nperm);
  t.permuted_f.resize(nperm);
  const double bar = t.f - tie_tolerance * std::fabs(t.f);
  for (long k = 0; k < nperm; ++k) {
    const double x = fperm[static_cast<std::size_t>(k) * nstat + slot];
    t.permuted_f[k] = x;
    if (x >= bar) ++t.greater_equal;
  }
  t.p = (1.0 + t.greater_equal) / (nperm + 1.0);
}

// Tests by term. Each term is tested after its conditions Z (the terms before it, or all
// the others, and in a partial analysis the covariables first), with the residual of the
// whole model as denominator. The rows of the data are permuted, as in the overall test:
// not the residuals of Y on Z, so that the data permuted are the same for every term
// (vegan's anova by terms and by margin permute so, and their p agree with these); in a
// partial analysis the data are already freed of the covariables, the reduced model of the
// whole analysis, whose permuted F are vegan's. For the permuted rows
//   G = L^-1 Xo' P Y,   S = |rows of G of the term|^2,   T - S_full = T - |G|^2,
// Xo the design (weighted and centred as in the overall test) with its columns in the order
// Z, the term, the rest, and L L' = Xo' Xo. With the weights held (RDA, or CCA's fixed
// form) Xo and L are those of the data; in CCA's default form each permuted row keeps its
// weight, so that Xo is centred and weighted again with the permuted weights for each
// permutation, as in the overall test. The sequential terms share one order, so one G.
struct term_part {
  int n = 0, p = 0, q = 0, df = 0;
  bool moving = false;
  bool shared = false;     // sequential: every term has the same order
  std::vector<double> w;   // n row weights
  const double* y = nullptr;  // n x p: the data (centred Y or Q-bar)
  std::vector<double> ypack;  // y in panels of 8 columns, rows in the data's order
  double t = 0;            // T
  std::vector<double> x;   // n x q: the kept X, not centred (moving weights)
  struct term {
    int index = 0;            // the term's number in the options
    int conditions = 0;       // leading columns of the order that are Z
    int count = 0;            // the term's columns, after them
    std::vector<int> order;   // q columns of the kept X
    std::vector<double> xo;   // n x q: the weighted design of the data in that order
    std::vector<double> xpack;  // xo in tiles of 4 columns
    std::vector<double> l;    // q x q: its Cholesky factor
    // The statistic is the largest eigenvalue of the fit of the term's columns (the
    // first-axis test after the conditions), not its sum of squares.
    bool largest = false;
  };
  std::vector<term> terms;
};

struct term_scratch {
  std::vector<double> ws, mean, xo, nm, l, g, xpk, tpk, panel, gx, gt, m, d, e;
  double fitted = 0;  // |G|^2
  explicit term_scratch(const term_part& f)
      : ws(f.moving ? f.n : 0), mean(f.moving ? f.q : 0), xo(f.moving ? static_cast<long>(f.n) * f.q : 0),
        nm(f.moving ? square(f.q) : 0), l(f.moving ? square(f.q) : 0), g(static_cast<long>(f.q) * f.p),
        xpk(f.moving ? static_cast<long>(f.n) * 4 * tiles(f.q, 4) : 0),
        tpk(f.moving ? static_cast<long>(f.n) * 8 * tiles(f.q, 8) : 0), panel(64L * f.q) {
    if (std::any_of(f.terms.begin(), f.terms.end(), [](const term_part::term& t) { return t.largest; })) {
      gx.resize(static_cast<long>(f.p) * 4 * tiles(f.q, 4));
      gt.resize(static_cast<long>(f.p) * 8 * tiles(f.q, 8));
      m.resize(square(f.q));
      d.resize(f.q);
      e.resize(f.q);
    }
  }
};

// The data in panels and each term's design of the data in tiles, for the permutations.
void pack_terms(term_part& f) {
  pack(f.y, 1, f.n, f.n, f.p, 8, f.ypack);
  for (term_part::term& t : f.terms) pack(t.xo.data(), 1, f.n, f.n, f.q, 4, t.xpack);
}

// W^(1/2) (X - its w-mean) with the columns of order, n x q, into xo; sw the sum of w.
void weighted_design(const double* x, int n, int q, const int* order, const double* w, double sw, double* mean,
                     double* xo) {
  for (int a = 0; a < q; ++a) {
    const double* col = x + static_cast<long>(order[a]) * n;
    double m = 0;
    for (int i = 0; i < n; ++i) m = m + w[i] * col[i];
    mean[a] = m / sw;
    double* out = xo + static_cast<long>(a) * n;
    for (int i = 0; i < n; ++i) out[i] = std::sqrt(w[i]) * (col[i] - mean[a]);
  }
}

// G = L^-1 Xo' P Y for the term t and the permutation perm, into s.g, with |G|^2 in
// s.fitted; false when the permuted weights make the design singular. The Gram matrix,
// the product and the solve in the register tiles, with the sums of the kernels' gram,
// cross_product and solve_lower.
bool term_fit(const term_part& f, term_scratch& s, const term_part::term& t, const int* perm, double sw) {
  const int n = f.n, p = f.p, q = f.q;
  const double* xpack = t.xpack.data();
  const double* l = t.l.data();
  if (f.moving) {
    weighted_design(f.x.data(), n, q, t.order.data(), s.ws.data(), sw, s.mean.data(), s.xo.data());
    std::fill(s.nm.begin(), s.nm.end(), 0.0);
    weighted_gram(s.xo.data(), 1, n, q, n, nullptr, s.xpk.data(), s.tpk.data(), s.nm.data());
    if (!cholesky(s.nm.data(), q, q, s.l.data(), q, collinear_tolerance)) return false;
    xpack = s.xpk.data();  // the design in tiles, as weighted_gram packed it
    l = s.l.data();
  }
  const tile_set& tiles = active_tile_set();
  tiles.product(xpack, q, n, f.ypack.data(), p, perm, false, s.g.data());
  s.fitted = tiles.solve_lower(l, q, s.g.data(), p, s.panel.data());
  return true;
}

// The F of every term for the permutation perm into out; NaN for a term whose permuted
// design the weights make singular. ss and resid (or nullptr): each term's S and T - S.
bool term_statistics(const term_part& f, term_scratch& s, const int* perm, double* out, double* ss_out = nullptr,
                     double* resid_out = nullptr) {
  const int n = f.n, p = f.p, q = f.q;
  double sw = 0;
  if (f.moving) {
    for (int i = 0; i < n; ++i) {
      s.ws[i] = f.w[perm[i]];
      sw = sw + s.ws[i];
    }
  }
  bool fitted = false;
  for (std::size_t k = 0; k < f.terms.size(); ++k) {
    const term_part::term& t = f.terms[k];
    if (k == 0 || !f.shared) fitted = term_fit(f, s, t, perm, sw);
    if (!fitted) {
      out[k] = std::numeric_limits<double>::quiet_NaN();
      continue;
    }
    const double* g = s.g.data();
    double ss = 0;
    if (t.largest) {
      std::fill(s.m.begin(), s.m.begin() + square(t.count), 0.0);
      weighted_gram(g + t.conditions, q, 1, t.count, p, nullptr, s.gx.data(), s.gt.data(), s.m.data());
      if (!largest_eigenvalue(s.m.data(), t.count, s.d.data(), s.e.data(), ss)) return false;
    } else {
      for (int j = 0; j < p; ++j)
        for (int a = t.conditions; a < t.conditions + t.count; ++a) {
          const double v = g[a + static_cast<long>(j) * q];
          ss = ss + v * v;
        }
    }
    const double residual = f.t - s.fitted;
    out[k] = (t.largest ? ss : ss / t.count) / (residual / f.df);
    if (ss_out) ss_out[k] = ss;
    if (resid_out) resid_out[k] = residual;
  }
  return true;
}

// The columns of x (n rows each) at `columns`, one after the other.
std::vector<double> gather_columns(const std::vector<double>& x, int n, const std::vector<int>& columns) {
  std::vector<double> out(static_cast<std::size_t>(n) * columns.size());
  for (std::size_t k = 0; k < columns.size(); ++k)
    std::copy(x.begin() + static_cast<long>(columns[k]) * n, x.begin() + static_cast<long>(columns[k] + 1) * n,
              out.begin() + static_cast<long>(k) * n);
  return out;
}

// A term's margin conditions with the other terms' collinear columns `back` (columns of
// x): `conditions` (the covariables, the first c, then the other terms' kept columns)
// gains those of `back` that are no combination of it and of the ones before them, and
// `own`, the term's columns, keeps those that are no combination of the conditions and
// of the ones before them (the intercept always in; weighted as the analysis).
void margin_conditions(const std::vector<double>& x, int n, int c, const double* weights, const std::vector<int>& back,
                       std::vector<int>& conditions, std::vector<int>& own) {
  std::vector<int> candidates(conditions.begin() + c, conditions.end());  // the others' kept columns
  candidates.insert(candidates.end(), back.begin(), back.end());
  const std::vector<double> z = gather_columns(x, n, std::vector<int>(conditions.begin(), conditions.begin() + c));
  const std::vector<double> cx = gather_columns(x, n, candidates);
  const alias_result a = find_aliased_after(n, c, z.data(), n, static_cast<int>(candidates.size()), cx.data(), n, weights);
  conditions.resize(c);
  for (int k : a.kept) conditions.push_back(candidates[k]);
  const std::vector<double> cz = gather_columns(x, n, conditions);
  const std::vector<double> ox = gather_columns(x, n, own);
  const alias_result b = find_aliased_after(n, static_cast<int>(conditions.size()), cz.data(), n,
                                            static_cast<int>(own.size()), ox.data(), n, weights);
  std::vector<int> kept;
  for (int k : b.kept) kept.push_back(own[k]);
  own = kept;
}

// The terms' fixed part; false with the status set when it cannot be tested.
bool prepare_terms(const ordination_input& in, const ordination_result& res, const permtest_options& opt,
                   term_part& f, permtest_result& out) {
  const int n = in.n, p = in.p, c = in.c;
  const std::vector<int> kept = kept_variables(in, res);
  const int q = static_cast<int>(kept.size());
  if (c > 0) {
    // A partial analysis has not been through prepare().
    out.n = n;
    out.q = q + c;
    if (q == 0 || n - q - c - 1 < 1) {
      out.status = q == 0 ? permtest_status::no_constraints : permtest_status::no_residual;
      return false;
    }
  }
  // The design's columns: the covariables Z first, then the kept X (freed of Z in a
  // partial analysis; with Z beside it, it spans the same space as X itself).
  f.n = n, f.p = p, f.q = q + c, f.df = n - q - c - 1;
  f.moving = in.method == ordination_method::cca && !opt.fixed_weights;
  f.w.assign(res.rowweight.begin(), res.rowweight.begin() + n);
  const double sw = weight_sum(f.w, n);
  f.x = covariables_then_kept(in, res, kept, n, c, q);
  // The kept columns of each term, in the table's order; terms without one are not tested.
  std::vector<int> numbers;
  std::vector<std::vector<int>> columns;
  for (int k = 0; k < q; ++k) {
    const int v = kept[k];
    const int number = v - 1 < static_cast<int>(opt.terms.size()) ? opt.terms[v - 1] : v - 1;
    const auto at = std::find(numbers.begin(), numbers.end(), number);
    if (at == numbers.end()) {
      numbers.push_back(number);
      columns.push_back({c + k});
    } else {
      columns[at - numbers.begin()].push_back(c + k);
    }
  }
  std::vector<int> sorted(numbers.size());
  for (std::size_t k = 0; k < sorted.size(); ++k) sorted[k] = static_cast<int>(k);
  std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) { return numbers[a] < numbers[b]; });
  const int all = q + c;
  // By margin, the columns left out before the analysis, after the design's, each with
  // its term.
  const int ncollinear = opt.margin && opt.collinear_x ? static_cast<int>(opt.collinear_terms.size()) : 0;
  if (ncollinear > 0) {
    f.x.resize(static_cast<long>(n) * (all + ncollinear));
    std::copy(opt.collinear_x, opt.collinear_x + static_cast<long>(n) * ncollinear,
              f.x.begin() + static_cast<long>(n) * all);
  }
  const double* aliasing_weights = in.method == ordination_method::cca ? f.w.data() : nullptr;
  std::vector<double> mean(all), nm(square(all));
  f.shared = !opt.margin;
  f.y = res.qbar.data();
  f.t = sum_of_squares(res.qbar.data(), static_cast<long>(n) * p);
  if (c > 0) out.total = f.t * (in.method == ordination_method::cca ? 1.0 : 1.0 / (n - 1.0));
  for (int idx : sorted) {
    term_part::term t;
    t.index = numbers[idx];
    // The conditions first: the covariables, then the others (margin) or the earlier terms
    // (sequential); then the term, then the later terms.
    for (int k = 0; k < c; ++k) t.order.push_back(k);
    for (int other : sorted) {
      if (other == idx) break;
      t.order.insert(t.order.end(), columns[other].begin(), columns[other].end());
    }
    std::vector<int> later;
    bool after = false;
    for (int other : sorted) {
      if (other == idx) {
        after = true;
        continue;
      }
      if (after) later.insert(later.end(), columns[other].begin(), columns[other].end());
    }
    if (opt.margin) t.order.insert(t.order.end(), later.begin(), later.end());
    std::vector<int> own = columns[idx];
    if (opt.margin) {
      std::vector<int> back;  // the other terms' collinear columns
      for (int k = 0; k < ncollinear; ++k)
        if (opt.collinear_terms[k] != t.index) back.push_back(all + k);
      if (!back.empty()) margin_conditions(f.x, n, c, aliasing_weights, back, t.order, own);
      if (own.empty()) {
        out.terms_without_df.push_back(t.index);
        continue;
      }
      if (static_cast<int>(t.order.size() + own.size()) != all) {
        out.status = permtest_status::singular;
        return false;
      }
    }
    t.conditions = static_cast<int>(t.order.size());
    t.count = static_cast<int>(own.size());
    t.order.insert(t.order.end(), own.begin(), own.end());
    if (!opt.margin) t.order.insert(t.order.end(), later.begin(), later.end());
    // The design of the data in that order and its factor.
    t.xo.resize(static_cast<long>(n) * all);
    weighted_design(f.x.data(), n, all, t.order.data(), f.w.data(), sw, mean.data(), t.xo.data());
    std::fill(nm.begin(), nm.end(), 0.0);
    gram(stored::as_is, n, all, t.xo.data(), n, nullptr, nm.data(), all);
    t.l.resize(square(all));
    if (!cholesky(nm.data(), all, all, t.l.data(), all, collinear_tolerance)) {
      out.status = permtest_status::singular;
      return false;
    }
    f.terms.push_back(std::move(t));
  }
  return true;
}

// The tests of the terms of f, named name, into `into`; false with the status set when
// the permutations could not be done (cancelled: status cancelled, the tests kept).
bool run_term_tests(const term_part& f, const permtest_options& opt, double unit, const char* name,
                    permtest_result& out, std::vector<permutation_test>& into) {
  const int nstat = static_cast<int>(f.terms.size());
  if (nstat == 0) return true;
  std::vector<double> observed(nstat), inertia(nstat), residual(nstat);
  {
    term_scratch s(f);
    std::vector<int> identity(f.n);
    for (int i = 0; i < f.n; ++i) identity[i] = i;
    term_statistics(f, s, identity.data(), observed.data(), inertia.data(), residual.data());
  }
  std::vector<double> fperm;
  const ending end = permute_blocks<term_scratch>(
      f.n, nstat, opt, fperm, [&] { return term_scratch(f); },
      [&](term_scratch& s, const int* perm, double* o) { return term_statistics(f, s, perm, o); });
  if (end == ending::no_convergence) {
    out.status = permtest_status::no_convergence;
    return false;
  }
  const long nperm = std::max(0, opt.permutations);
  for (int k = 0; k < nstat; ++k) {
    const term_part::term& t = f.terms[k];
    permutation_test r;
    r.name = name;
    r.term = t.index;
    r.df = t.count;
    r.df_residual = f.df;
    r.f = observed[k];
    r.inertia = inertia[k] * unit;
    r.residual_inertia = residual[k] * unit;
    r.seed = opt.seed;
    count_permuted(r, fperm, nstat, k, nperm, end == ending::cancelled);
    into.push_back(std::move(r));
  }
  if (end == ending::cancelled) out.status = permtest_status::cancelled;
  return true;
}

// The tests by term after the overall ones; false with the status set when they cannot run.
bool test_terms(const ordination_input& in, const ordination_result& res, const permtest_options& opt,
                double unit, permtest_result& out) {
  term_part f;
  if (!prepare_terms(in, res, opt, f, out)) return false;
  pack_terms(f);
  return run_term_tests(f, opt, unit, opt.margin ? "margin" : "term", out, out.term_tests);
}

// The overall test of a partial analysis (covariables Z in the input): res.qbar and
// res.xstd are already freed of Z, so that the data permuted are the residuals of Y on Z
// (the reduced model). It is the test of one term, X, after the condition Z, on those
// residuals: F = (S / q) / ((T - S) / (n - q - c - 1)), T the inertia left after Z; for a
// permutation, S = |H(X | Z) P Y|^2 and the residual |P Y|^2 - |H(Z, X) P Y|^2.
permtest_result partial_test(const ordination_input& in, const ordination_result& res,
                             const permtest_options& opt) {
  permtest_result out;
  const int n = in.n, p = in.p, c = in.c;
  const std::vector<int> kept = kept_variables(in, res);
  const int q = static_cast<int>(kept.size());
  out.n = n;
  out.q = q + c;  // the residual's degrees of freedom are n - (q + c) - 1
  if (q == 0) {
    out.status = permtest_status::no_constraints;
    return out;
  }
  if (n - q - c - 1 < 1) {
    out.status = permtest_status::no_residual;
    return out;
  }
  term_part f;
  f.n = n, f.p = p, f.q = q + c, f.df = n - q - c - 1;
  f.moving = in.method == ordination_method::cca && !opt.fixed_weights;
  f.shared = true;
  f.w.assign(res.rowweight.begin(), res.rowweight.begin() + n);
  f.y = res.qbar.data();
  f.t = sum_of_squares(res.qbar.data(), static_cast<long>(n) * p);
  f.x = covariables_then_kept(in, res, kept, n, c, q);
  term_part::term t;
  t.index = -1;
  t.conditions = c;
  t.count = q;
  for (int k = 0; k < q + c; ++k) t.order.push_back(k);
  const double sw = weight_sum(f.w, n);
  std::vector<double> mean(q + c), nm(square(q + c), 0.0);
  t.xo.resize(static_cast<long>(n) * (q + c));
  weighted_design(f.x.data(), n, q + c, t.order.data(), f.w.data(), sw, mean.data(), t.xo.data());
  gram(stored::as_is, n, q + c, t.xo.data(), n, nullptr, nm.data(), q + c);
  t.l.resize(square(q + c));
  if (!cholesky(nm.data(), q + c, q + c, t.l.data(), q + c, collinear_tolerance)) {
    out.status = permtest_status::singular;
    return out;
  }
  f.terms.push_back(std::move(t));
  pack_terms(f);
  const double unit = in.method == ordination_method::cca ? 1.0 : 1.0 / (n - 1.0);
  out.total = f.t * unit;
  if (!run_term_tests(f, opt, unit, "overall", out, out.tests)) return out;
  for (permutation_test& r : out.tests) r.term = -1;
  return out;
}

// The axis tests of a partial analysis: the first axis, or with by_axis every axis in turn.
// Axis k is the first-axis test of X after the covariables Z and the "lc" scores of axes
// 1..k-1: the data permuted are the residuals R(k) of Y on Z and those scores (res.qbar is
// already freed of Z; its axes and scores are those of the plain analysis of res.qbar on
// res.xstd), and for a permutation P
//   lambda = the largest eigenvalue of the fit of P R(k) on X after Z and the scores,
//   F = lambda / ((|R(k)|^2 - |H(Z, X) P R(k)|^2) / (n - q - c - 1)).
// vegan's anova(by = "axis") and anova(first = TRUE) of a partial model permute so. Each
// axis is a term_part of one term: the design Z, then the scores of every axis (they span
// X after Z), the term the scores of axes k.. after the conditions Z and axes 1..k-1.
bool partial_axis_tests(const ordination_input& in, const ordination_result& res, const permtest_options& opt,
                        permtest_result& out) {
  const int n = in.n, p = in.p, c = in.c;
  const int q = static_cast<int>(kept_variables(in, res).size());
  out.n = n;
  out.q = q + c;
  if (q == 0 || n - q - c - 1 < 1) {
    out.status = q == 0 ? permtest_status::no_constraints : permtest_status::no_residual;
    return false;
  }
  // The axes of res.qbar on res.xstd.
  permtest_options plain = opt;
  plain.overall = false;
  fixed_part a;
  permtest_result axes;
  if (!prepare(in, res, plain, a, axes)) {
    out.status = axes.status;
    return false;
  }
  out.rank = axes.rank;
  const int naxes = a.naxes;
  const bool moving = in.method == ordination_method::cca && !opt.fixed_weights;
  // Z, then the scores Xb of every axis, n x (c + q).
  std::vector<double> x = covariables_first(in, n, c, q + c);
  for (int b = 0; b < q; ++b)
    for (int i = 0; i < n; ++i) x[i + static_cast<long>(c + b) * n] = a.xbt[b + static_cast<long>(i) * q];
  const double sw = weight_sum(a.w, n);
  // The weighted design of the data and its factor, the same for every axis.
  term_part::term t;
  t.index = -1;
  t.largest = true;
  for (int k = 0; k < q + c; ++k) t.order.push_back(k);
  std::vector<double> mean(q + c), nm(square(q + c), 0.0);
  t.xo.resize(static_cast<long>(n) * (q + c));
  weighted_design(x.data(), n, q + c, t.order.data(), a.w.data(), sw, mean.data(), t.xo.data());
  gram(stored::as_is, n, q + c, t.xo.data(), n, nullptr, nm.data(), q + c);
  t.l.resize(square(q + c));
  if (!cholesky(nm.data(), q + c, q + c, t.l.data(), q + c, collinear_tolerance)) {
    out.status = permtest_status::singular;
    return false;
  }
  // R(k) = R(k-1) less the fit of axis k - 1: its weighted, centred score times D(k - 1, :).
  std::vector<std::vector<double>> data(static_cast<std::size_t>(naxes));
  std::vector<term_part> parts(static_cast<std::size_t>(naxes));
  data[0].assign(res.qbar.begin(), res.qbar.begin() + static_cast<long>(n) * p);
  for (int k = 0; k < naxes; ++k) {
    if (k > 0) {
      data[k] = data[k - 1];
      const double* score = t.xo.data() + static_cast<long>(c + k - 1) * n;
      for (int j = 0; j < p; ++j)
        for (int i = 0; i < n; ++i) {
          double& y = data[k][i + static_cast<long>(j) * n];
          y = y - score[i] * a.d[(k - 1) + static_cast<long>(j) * q];
        }
    }
    term_part& f = parts[k];
    f.n = n, f.p = p, f.q = q + c, f.df = n - q - c - 1;
    f.moving = moving;
    f.shared = true;
    f.w = a.w;
    f.y = data[k].data();
    f.t = sum_of_squares(f.y, static_cast<long>(n) * p);
    f.x = x;
    term_part::term each = t;
    each.conditions = c + k;
    each.count = q - k;
    f.terms.push_back(std::move(each));
    pack_terms(f);
  }
  struct axis_scratch {
    std::vector<term_scratch> each;
  };
  auto make = [&] {
    axis_scratch s;
    for (const term_part& f : parts) s.each.emplace_back(f);
    return s;
  };
  auto step = [&](axis_scratch& s, const int* perm, double* o, double* ss, double* resid) {
    for (int k = 0; k < naxes; ++k)
      if (!term_statistics(parts[k], s.each[k], perm, o + k, ss ? ss + k : nullptr, resid ? resid + k : nullptr))
        return false;
    return true;
  };
  std::vector<double> observed(naxes), inertia(naxes), residual(naxes);
  {
    axis_scratch s = make();
    std::vector<int> identity(n);
    for (int i = 0; i < n; ++i) identity[i] = i;
    if (!step(s, identity.data(), observed.data(), inertia.data(), residual.data())) {
      out.status = permtest_status::no_convergence;
      return false;
    }
  }
  std::vector<double> fperm;
  const ending end = permute_blocks<axis_scratch>(
      n, naxes, opt, fperm, make,
      [&](axis_scratch& s, const int* perm, double* o) { return step(s, perm, o, nullptr, nullptr); });
  if (end == ending::no_convergence) {
    out.status = permtest_status::no_convergence;
    return false;
  }
  const double unit = in.method == ordination_method::cca ? 1.0 : 1.0 / (n - 1.0);
  const long nperm = std::max(0, opt.permutations);
  for (int k = 0; k < naxes; ++k) {
    permutation_test r;
    r.name = opt.by_axis ? "axis" : "first";
    r.axis = k + 1;
    r.df = 1;
    r.df_residual = n - q - c - 1;
    r.f = observed[k];
    r.inertia = inertia[k] * unit;
    r.residual_inertia = residual[k] * unit;
    r.seed = opt.seed;
    count_permuted(r, fperm, naxes, k, nperm, end == ending::cancelled);
    out.tests.push_back(std::move(r));
  }
  if (end == ending::cancelled) out.status = permtest_status::cancelled;
  return true;
}

// The tests of a partial analysis: the overall one, then those of the axes, then by term.
permtest_result partial_tests(const ordination_input& in, const ordination_result& res,
                              const permtest_options& opt) {
  permtest_result out;
  const bool axes = opt.first || opt.by_axis;
  if (opt.overall || (!opt.by_term && !axes)) {
    out = partial_test(in, res, opt);
    if (out.status != permtest_status::done || (!opt.by_term && !axes)) return out;
  }
  if (axes) {
    if (!opt.overall) out.total = sum_of_squares(res.qbar.data(), static_cast<long>(in.n) * in.p) *
                                  (in.method == ordination_method::cca ? 1.0 : 1.0 / (in.n - 1.0));
    if (!partial_axis_tests(in, res, opt, out) || out.status != permtest_status::done) return out;
  }
  if (opt.by_term) test_terms(in, res, opt, in.method == ordination_method::cca ? 1.0 : 1.0 / (in.n - 1.0), out);
  return out;
}

permtest_result tests_of(const ordination_input& in, const ordination_result& res, const permtest_options& opt) {
  if (in.c > 0) return partial_tests(in, res, opt);
  permtest_result out;
  fixed_part f;
  if (!prepare(in, res, opt, f, out)) return out;
  const double unit = f.weighted ? 1.0 : 1.0 / (in.n - 1.0);
  out.total = f.t * unit;

  const wanted want{opt.overall, opt.first || opt.by_axis, opt.by_axis && f.naxes > 1};
  const int nstat = (want.overall ? 1 : 0) + (want.first ? 1 : 0) + (want.axes ? f.naxes - 1 : 0);
  if (nstat == 0) {
    // The tests by term alone.
    if (opt.by_term) test_terms(in, res, opt, unit, out);
    return out;
  }

  // The data: the identity permutation through the same code as every permutation.
  std::vector<double> observed(nstat), inertia(nstat);
  double residual = 0;
  {
    scratch w(f);
    for (int i = 0; i < f.n; ++i) w.perm[i] = i;
    if (!statistics(f, w, want, observed.data(), inertia.data(), &residual)) {
      out.status = permtest_status::no_convergence;
      return out;
    }
  }

  if (opt.fixed_weights && f.weighted) hold_weights(res, f);
  std::vector<double> fperm;
  const ending end = permute(f, want, nstat, opt, fperm);
  if (end == ending::no_convergence) {
    out.status = permtest_status::no_convergence;
    return out;
  }
  const bool cancelled = end == ending::cancelled;
  const long nperm = std::max(0, opt.permutations);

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
    count_permuted(t, fperm, nstat, slot, nperm, cancelled);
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
  if (opt.by_term && !cancelled) test_terms(in, res, opt, unit, out);
  return out;
}

}  // namespace

// Every array of the tests is made on the calling thread (the workers' scratch included),
// so that lack of memory comes back here as a status.
permtest_result permtest(const ordination_input& in, const ordination_result& res, const permtest_options& opt) {
  try {
    return tests_of(in, res, opt);
  } catch (const std::bad_alloc&) {
    permtest_result out;
    out.status = permtest_status::out_of_memory;
    return out;
  }
}
