#include "analysis/datachecks.h"

#include <cmath>

#include "textio/channels.h"
#include "textio/texts.h"
#include "kernels/matrix.h"

namespace {

const bilingual variance_zero{"Variance nulle pour ", "Variance = 0 for "};
const bilingual variable_x{"variable X no ", "variable X no. "};
const bilingual negative_value{"Valeur negative dans Y pour ", "Negative value in Y for "};
const bilingual sum_zero{"Somme nulle pour ", "Sum = 0 for "};
const bilingual object_no{"objet no ", "object no. "};
const bilingual and_variable_y{", variable Y no ", ", variable Y no. "};
const bilingual variable_y{"variable Y no ", "variable Y no. "};

bool all_equal(int n, const cmat& X, int k) {
  for (int i = 2; i <= n; ++i)
    if (!(X(i, k) == X(1, k))) return false;
  return true;
}

}  // namespace

void check_variances(const int& n, const int& m, const int& mdim, const double* x,
                     const double* colsd, const int& lang, const int& iout) {
  cmat X{x, mdim};
  for (int k = 1; k <= m; ++k) {
    const double sd = colsd[k - 1];
    if (all_equal(n, X, k) || !(sd > 0) || !std::isfinite(sd)) {
      text_line(iout, {pick(variance_zero, lang), pick(variable_x, lang), k});
      stop_run(nullptr, status_stopped);
    }
  }
}

void check_contingency_table(const int& n, const int& p, const int& mdim, const double* y,
                             const int& lang, const int& iout) {
  cmat Y{y, mdim};
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= p; ++j)
      if (Y(i, j) < 0) {
        text_line(iout, {pick(negative_value, lang), pick(object_no, lang), i,
                         pick(and_variable_y, lang), j});
        stop_run(nullptr, status_stopped);
      }
  for (int i = 1; i <= n; ++i) {
    bool empty = true;
    for (int j = 1; j <= p && empty; ++j) empty = Y(i, j) == 0;
    if (empty) {
      text_line(iout, {pick(sum_zero, lang), pick(object_no, lang), i});
      stop_run(nullptr, status_stopped);
    }
  }
  for (int j = 1; j <= p; ++j) {
    bool empty = true;
    for (int i = 1; i <= n && empty; ++i) empty = Y(i, j) == 0;
    if (empty) {
      text_line(iout, {pick(sum_zero, lang), pick(variable_y, lang), j});
      stop_run(nullptr, status_stopped);
    }
  }
}
