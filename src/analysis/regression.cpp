// Weighted least squares of qbar on the standardised X, through X'DX and its
// Gauss-Jordan inverse; four matrix products in a fixed order.
#include "analysis/regression.h"

#include <algorithm>
#include <cmath>

#include "kernels/gaussj.h"
#include "kernels/matrix.h"
#include "kernels/produit.h"

namespace {

// yres = qbar, the residuals without explanatory variables.
void copy_qbar(const int& n, const int& p, workspace& w) {
  mat Q{w.qbar, w.lead(n)}, Yres{w.yres, w.lead(n)};
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= p; ++j) Yres(i, j) = Q(i, j);
}

// f = X' (m x n), z = D X (n x m), inverse = X'DX (m x m).
void cross_product(const int& n, const int& m, workspace& w) {
  const int ldn = w.lead(n), ldm = w.lead(m);
  mat X{w.x, ldn}, F{w.f, ldm}, Z{w.z, ldn};
  vec weight{w.rowweight};
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= m; ++k) {
      F(k, i) = X(i, k);
      Z(i, k) = X(i, k) * weight(i);
    }
  produit(w.f, ldm, w.z, ldn, w.inverse, ldm, m, n, m);
}

// From inverse = (X'DX)^-1: B, the fitted values and the residuals.
// The m x n and m x p intermediates have leading dimension lead(m), the n x p results
// lead(n).
void fit(const int& n, const int& p, const int& m, workspace& w) {
  const int ldn = w.lead(n), ldm = w.lead(m);
  mat Q{w.qbar, ldn}, Yres{w.yres, ldn}, F{w.f, ldm}, Z{w.z, ldm}, Yhat{w.yhat, ldn};
  vec sqrtweight{w.sqrtrowweight};

  // z = X' D^(1/2)
  for (int k = 1; k <= m; ++k)
    for (int i = 1; i <= n; ++i) Z(k, i) = F(k, i) * sqrtweight(i);
  produit(w.inverse, ldm, w.z, ldm, w.yhat, ldm, m, m, n);  // yhat = (X'DX)^-1 X' D^(1/2)
  produit(w.yhat, ldm, w.qbar, ldn, w.z, ldm, m, n, p);     // z = B
  produit(w.x, ldn, w.z, ldm, w.yhat, ldn, n, m, p);        // yhat = X B

  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= p; ++j) {
      Yhat(i, j) = Yhat(i, j) * sqrtweight(i);
      Yres(i, j) = Q(i, j) - Yhat(i, j);
    }
}

}  // namespace

void regression(const int& n, const int& p, const int& m, workspace& w) {
  if (m == 0) {
    copy_qbar(n, p, w);
    return;
  }
  cross_product(n, m, w);
  gaussj(w.inverse, m, w.lead(m));  // inverse = (X'DX)^-1
  fit(n, p, m, w);
}

namespace {

// True when every value of the m x m matrix a is finite.
bool all_finite(const double* a, int m, int ld) {
  cmat A{a, ld};
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= m; ++i)
      if (!std::isfinite(A(i, j))) return false;
  return true;
}

// regression_try; with without_pause, an X'DX holding a value that is not finite, on
// which the inversion would pause, is not inverted: false, with refused set.
bool attempt(const int& n, const int& p, const int& m, workspace& w, int* collinear,
             bool without_pause, bool& refused) {
  refused = false;
  if (m == 0) {
    copy_qbar(n, p, w);
    return true;
  }
  cross_product(n, m, w);
  if (without_pause && !all_finite(w.inverse, m, w.lead(m))) {
    refused = true;
    return false;
  }
  if (!gaussj_try(w.inverse, m, w.lead(m), collinear)) return false;
  fit(n, p, m, w);
  return true;
}

}  // namespace

bool regression_try(const int& n, const int& p, const int& m, workspace& w, int* collinear) {
  bool refused = false;
  return attempt(n, p, m, w, collinear, false, refused);
}

int drop_columns(const int& n, const int& m, const int& ld, double* x, const int* drop) {
  int kept = 0;
  for (int k = 0; k < m; ++k) {
    if (drop[k]) continue;
    if (kept != k)
      std::copy_n(x + static_cast<long>(k) * ld, n, x + static_cast<long>(kept) * ld);
    ++kept;
  }
  return kept;
}

namespace {

}  // namespace

fault regression_leaving_out(const int& n, const int& p, const int& m, workspace& w,
                             std::vector<int>& left_out, int& kept,
                             const std::function<bool(const std::vector<int>&)>& collinear,
                             kernel_failures how) {
  const bool pause = how == kernel_failures::through_policy;
  std::vector<int> number(static_cast<std::size_t>(m > 0 ? m : 0));
  for (int k = 0; k < m; ++k) number[k] = k + 1;
  kept = m;
  left_out.clear();
  bool inverted = true, refused = false;
  while (!attempt(n, p, kept, w, w.unpivoted, !pause, refused)) {
    if (refused) {
      inverted = false;
      break;
    }
    std::vector<int> found, still;
    for (int k = 0; k < kept; ++k) (w.unpivoted[k] ? found : still).push_back(number[k]);
    if (found.empty()) {  // no column to blame: the inversion goes its own way
      if (pause)
        regression(n, p, kept, w);
      else
        inverted = false;
      break;
    }
    if (!collinear(found)) {
      inverted = false;
      break;
    }
    kept = drop_columns(n, kept, w.lead(n), w.x, w.unpivoted);
    number = still;
    left_out.insert(left_out.end(), found.begin(), found.end());
  }
  std::sort(left_out.begin(), left_out.end());
  if (inverted) return {};
  return fault{fault_kind::singular_matrix};
}

