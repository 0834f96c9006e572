// Weighted least squares of qbar on the standardised X, through X'DX and its
// Gauss-Jordan inverse; four matrix products in a fixed order.
#include "analysis/regression.h"

#include "kernels/gaussj.h"
#include "kernels/matrix.h"
#include "kernels/produit.h"

void regression(const int& n, const int& p, const int& m, workspace& w) {
  const int ld = w.ld;
  mat Q{w.qbar, ld}, Yres{w.yres, ld};
  if (m == 0) {
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= p; ++j) Yres(i, j) = Q(i, j);
    return;
  }
  mat X{w.x, ld}, F{w.f, ld}, Z{w.z, ld}, Yhat{w.yhat, ld};
  vec weight{w.rowweight}, sqrtweight{w.sqrtrowweight};

  // f = X', z = D X
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= m; ++k) {
      F(k, i) = X(i, k);
      Z(i, k) = X(i, k) * weight(i);
    }
  produit(w.f, w.z, w.inverse, m, n, m, ld);  // inverse = X'DX
  gaussj(w.inverse, m, ld);                   // inverse = (X'DX)^-1

  // z = X' D^(1/2)
  for (int k = 1; k <= m; ++k)
    for (int i = 1; i <= n; ++i) Z(k, i) = F(k, i) * sqrtweight(i);
  produit(w.inverse, w.z, w.yhat, m, m, n, ld);  // yhat = (X'DX)^-1 X' D^(1/2)
  produit(w.yhat, w.qbar, w.z, m, n, p, ld);     // z = B
  produit(w.x, w.z, w.yhat, n, m, p, ld);        // yhat = X B

  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= p; ++j) {
      Yhat(i, j) = Yhat(i, j) * sqrtweight(i);
      Yres(i, j) = Q(i, j) - Yhat(i, j);
    }
}
