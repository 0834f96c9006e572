/*
 * Writes the matrices and total lines that come before the eigenvalue reports, in French or
 * English, into the sink the caller passes. The matrix functions test the print flags themselves
 * and write nothing when theirs is off, while the two total functions write unconditionally.
 * Nothing is computed or kept here, so the order of the report is the order of the calls: prepared
 * matrices, total, then regression.
 */
#include "report/prep_report.h"

#include "textio/channels.h"
#include "textio/texts.h"

namespace {

const bilingual centred_y{"Matrice Y centree", "Centred matrix Y"};
const bilingual standardized_x{"Matrice X centree reduite", "Standardized X matrix"};
const bilingual rda_total_ss{" Inertie totale =", " Total inertia ="};
// Opens with three blanks because it follows the first number on the same line.
const bilingual rda_total_variance{"   Variance totale =", "   Total variance ="};
const bilingual qbar_heading{"Matrice Y transformee (Q-bar)", "Transformed Y matrix (Q-bar)"};
const bilingual cca_total{" Inertie totale (variance totale de l'AC) =",
                          " Total inertia (total CA variance) ="};
const bilingual yhat_heading{"Matrice Y-chapeau (prevue par les regressions)",
                             "Matrix Y-hat (fitted values)"};
const bilingual yres_heading{"Matrice Yres (residus)", "Matrix Yres (residuals)"};

// With m = 0 (PCA or CA) even the heading is left out, and x is not read.
void standardized(line_sink& out, int lang, int n, int m, int ld, const double* x) {
  if (m != 0) matrix_block(out, pick(standardized_x, lang), x, n, m, ld);
}

}  // namespace

// One ld serves y and x, since both have n rows and differ only in their number of columns.
void report_rda_matrices(line_sink& out, int lang, printed_matrices print, int n, int p, int m, int ld,
                         const double* y, const double* x) {
  if (!print.prepared) return;
  matrix_block(out, pick(centred_y, lang), y, n, p, ld);
  standardized(out, lang, n, m, ld, x);
}

void report_rda_total(line_sink& out, int lang, double total_ss, double total) {
  fixed_line(out,
             {lit(pick(rda_total_ss, lang)), dfield(10, 5), lit(pick(rda_total_variance, lang)),
              dfield(10, 5), nl()},
             {total_ss, total});
}

void report_cca_matrices(line_sink& out, int lang, printed_matrices print, int n, int p, int m, int ld,
                         const double* qbar, const double* x) {
  if (!print.prepared) return;
  empty_line(out);
  matrix_block(out, pick(qbar_heading, lang), qbar, n, p, ld);
  standardized(out, lang, n, m, ld, x);
}

void report_cca_total(line_sink& out, int lang, double total) {
  fixed_line(out, {lit(pick(cca_total, lang)), dfield(10, 5), nl()}, {total});
}

// Does not test for explanatory variables itself: report_observer::regressed calls it only when at
// least one was kept.
void report_regression(line_sink& out, int lang, printed_matrices print, int n, int p, int ld,
                       const double* yhat, const double* yres) {
  if (!print.regression) return;
  matrix_block(out, pick(yhat_heading, lang), yhat, n, p, ld);
  matrix_block(out, pick(yres_heading, lang), yres, n, p, ld);
}
