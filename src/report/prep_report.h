// The report of the preparations and the regression: the total lines and the
// intermediate matrices asked for by the print level.
#pragma once

#include "analysis/settings.h"
#include "textio/sink.h"

// RDA / PCA, when the prepared matrices are printed: the centred Y, then the standardised X (when m > 0).
void report_rda_matrices(line_sink& out, int lang, printed_matrices print, int n, int p, int m, int ld,
                         const double* y, const double* x);
// The total line of RDA / PCA: the sum of squares and the total variance.
void report_rda_total(line_sink& out, int lang, double total_ss, double total);
// CA / CCA, when the prepared matrices are printed: an empty line, Q-bar, then the standardised X.
void report_cca_matrices(line_sink& out, int lang, printed_matrices print, int n, int p, int m, int ld,
                         const double* qbar, const double* x);
// The total line of CA / CCA.
void report_cca_total(line_sink& out, int lang, double total);
// When the regression's matrices are printed: the fitted values and the residuals (m > 0).
void report_regression(line_sink& out, int lang, printed_matrices print, int n, int p, int ld,
                       const double* yhat, const double* yres);
