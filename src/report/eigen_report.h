// The eigenvalue report of one analysis: the eigenvalues, their percentages of the
// total variance or inertia, the cumulative percentages (and, for the canonical
// analysis, of the canonical variance), then the sum line.
#pragma once

#include "analysis/settings.h"
#include "textio/sink.h"

//   positive  the number of eigenvalues above the threshold: with none, only the sum
//   eigval, cumulative  naxes values each;  total  the 100 % reference
void eigen_report(line_sink& out, int lang, ordination_method method, axis_kind kind, int positive, int naxes,
                  const double* eigval, const double* cumulative, double total, double eigsum);
