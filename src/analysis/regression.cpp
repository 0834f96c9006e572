// Weighted least squares of qbar on the standardised X, through X'DX and its
// Gauss-Jordan inverse; four matrix products in a fixed order.
#include "analysis/regression.h"

#include "textio/channels.h"
#include "textio/texts.h"
#include "kernels/gaussj.h"
#include "kernels/matrix.h"
#include "kernels/produit.h"

namespace {

const bilingual yhat_heading{"Matrice Y-chapeau (prevue par les regressions)",
                             "Matrix Y-hat (fitted values)"};
const bilingual yres_heading{"Matrice Yres (residus)", "Matrix Yres (residuals)"};

}  // namespace

void regression(const int& n, const int& p, const int& m, workspace& w, const int& printlevel,
                const int& lang, const int& iout) {
  mat Q{w.qbar, mdim}, Yres{w.yres, mdim};
  if (m == 0) {
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= p; ++j) Yres(i, j) = Q(i, j);
    return;
  }
  mat X{w.x, mdim}, F{w.f, mdim}, Z{w.z, mdim}, Yhat{w.yhat, mdim};
  vec weight{w.rowweight}, sqrtweight{w.sqrtrowweight};

  // f = X', z = D X
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= m; ++k) {
      F(k, i) = X(i, k);
      Z(i, k) = X(i, k) * weight(i);
    }
  produit(w.f, w.z, w.inverse, m, n, m, mdim);  // inverse = X'DX
  gaussj(w.inverse, m, mdim);                         // inverse = (X'DX)^-1

  // z = X' D^(1/2)
  for (int k = 1; k <= m; ++k)
    for (int i = 1; i <= n; ++i) Z(k, i) = F(k, i) * sqrtweight(i);
  produit(w.inverse, w.z, w.yhat, m, m, n, mdim);  // yhat = (X'DX)^-1 X' D^(1/2)
  produit(w.yhat, w.qbar, w.z, m, n, p, mdim);     // z = B
  produit(w.x, w.z, w.yhat, n, m, p, mdim);        // yhat = X B

  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= p; ++j) {
      Yhat(i, j) = Yhat(i, j) * sqrtweight(i);
      Yres(i, j) = Q(i, j) - Yhat(i, j);
    }

  if (printlevel == 2 || printlevel == 4) {
    matrix_block(iout, pick(yhat_heading, lang), w.yhat, n, p, mdim);
    matrix_block(iout, pick(yres_heading, lang), w.yres, n, p, mdim);
  }
}
