#include "report/run_report.h"

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/regression.h"
#include "analysis/steps.h"
#include "report/eigen_report.h"
#include "report/faults.h"
#include "report/prep_report.h"
#include "report/score_report.h"
#include "kernels/run_control.h"
#include "textio/channels.h"
#include "textio/texts.h"

namespace {

const bilingual canonical_rda{"        *** Analyse canonique de redondance ***",
                              "        *** Canonical redundancy analysis ***"};
const bilingual canonical_cca{"        *** Analyse canonique des correspondances ***",
                              "        *** Canonical correspondence analysis ***"};
const bilingual residuals{"        *** Analyse des residus ***",
                          "        *** Analysis of residuals ***"};
const bilingual pca{"        *** Analyse en composantes principales ***",
                    "        *** Principal component analysis ***"};
const bilingual ca{"        *** Analyse des correspondances ***",
                   "        *** Correspondence analysis ***"};

constexpr int screen = unit_screen;

const bilingual collinear_heading{
    " Variables explicatives combinaisons lineaires des autres (X no):",
    " Explanatory variables that are linear combinations of the others (X no.):"};
const bilingual left_out_heading{" Variables explicatives exclues de la regression (X no):",
                                 " Explanatory variables left out of the regression (X no.):"};

// A heading line, then the numbers in fields of 5, fifteen to a line.
std::string numbered_lines(const char* heading, const std::vector<int>& numbers) {
  std::string out = heading;
  out += '\n';
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    out += int_field(numbers[k], 5);
    if (k % 15 == 14 || k + 1 == numbers.size()) out += '\n';
  }
  return out;
}

// One analysis: its banner, the eigenanalysis of a and the scaling of the same method,
// then their reports (the scaling cannot stop or pause, so it is computed first).
void analysis(const bilingual& banner, axis_kind kind, int& naxes, const double* a, int n, int p,
              const run_settings& s, workspace& w) {
  text_line(s.iout, {pick(banner, s.lang)});
  int positive = 0;
  const fault f = analyse(s.method, s.eigmethod, s.scaling, kind, n, p, a, naxes, positive, w,
                          kernel_failures::through_policy);
  if (f) stop_on_fault(s.iout, s.lang, f);
  eigen_report(s.iout, s.lang, s.method, kind, positive, naxes, w.eigval, w.work, w.total,
               w.eigsum);
  if (s.method == ordination_method::rda)
    rda_score_report(s.iout, s.lang, s.scaling, kind, n, p, naxes, w.ld, w.ld, w.u, w.f, w.z,
                     w.sumsq, w.lengths, w.fvariances, w.zvariances);
  else
    cca_score_report(s.iout, s.lang, s.scaling, kind, s.print.eigenvectors, n, p, naxes, w.ld, w.ld, w.u,
                     w.uhat, w.f, w.inverse, w.z);
}

}  // namespace

void report_run(run_settings s, int n, int p, int m, workspace& w) {
  const int ld = w.ld;
  // The completion of the preparation changes neither the centred Y, nor Q-bar, nor X:
  // the intermediate matrices are printed after it.
  const bool rda = s.method == ordination_method::rda;
  const fault f = prepare(s.method, n, p, m, w);
  if (f) stop_on_fault(s.iout, s.lang, f);
  if (rda) {
    report_rda_matrices(s.iout, s.lang, s.print, n, p, m, ld, w.y, w.x);
    report_rda_total(s.iout, s.lang, w.total_ss, w.total);
  } else {
    report_cca_matrices(s.iout, s.lang, s.print, n, p, m, ld, w.qbar, w.x);
    report_cca_total(s.iout, s.lang, w.total);
  }

  // Collinear explanatory variables are named on the screen before the inversion's
  // pause; after go they are left out, and the report says so.
  std::vector<int> left_out;
  const int kept = regression_leaving_out(n, p, m, w, left_out, [&](const std::vector<int>& found) {
    write_lines(screen, numbered_lines(pick(collinear_heading, s.lang), found));
    pause_run("Singular matrix.");
  });
  if (!left_out.empty())
    write_lines(s.iout, numbered_lines(pick(left_out_heading, s.lang), left_out));
  // The canonical axes are as many as the variables kept, at most: a rounding-noise
  // eigenvalue beyond them is no axis.
  s.maxcanon = std::min(s.maxcanon, kept);
  if (kept > 0) report_regression(s.iout, s.lang, s.print, n, p, ld, w.yhat, w.yres);

  if (kept > 0 && wants_canonical(s.compute))
    analysis(rda ? canonical_rda : canonical_cca, axis_kind::canonical, s.maxcanon, w.yhat, n, p,
             s, w);
  if (kept > 0) {
    if (wants_residuals(s.compute))
      analysis(residuals, axis_kind::residual, s.maxnoncanon, w.yres, n, p, s, w);
  } else {
    analysis(rda ? pca : ca, axis_kind::residual, s.maxnoncanon, w.yres, n, p, s, w);
  }
}

namespace {

// One analysis of a result: its banner, eigenvalue report and score report. The scores
// of an analysis without axes are empty, yet the layout walks their rows: an array
// of zeros stands in for them then.
void analysis_of_result(int iout, int lang, ordination_method method, scaling_type scaling, const bilingual& banner,
                        int n, int p, double total, const axis_set& a) {
  text_line(iout, {pick(banner, lang)});
  eigen_report(iout, lang, method, a.kind, a.positive, a.naxes, a.eigval.data(),
               a.cumulative.data(), total, a.eigsum);
  const std::vector<double> none(a.naxes > 0 ? 0 : static_cast<std::size_t>(std::max(n, p)));
  auto rows = [&](const std::vector<double>& v) { return v.empty() ? none.data() : v.data(); };
  const bool canonical = a.kind == axis_kind::canonical;
  if (method == ordination_method::rda)
    rda_score_report(iout, lang, scaling, a.kind, n, p, a.naxes, p, n, rows(a.species),
                     rows(a.sites), rows(canonical ? a.sites_lc : a.sites),
                     a.sums_of_squares.data(), a.lengths.data(), a.site_variances.data(),
                     canonical ? a.lc_variances.data() : a.site_variances.data());
  else
    cca_score_report(iout, lang, scaling, a.kind, false, n, p, a.naxes, p, n, nullptr, nullptr,
                     rows(a.species), rows(a.sites), rows(canonical ? a.sites_lc : a.sites));
}

}  // namespace

void report_analyses(int iout, int lang, ordination_method method, scaling_type scaling, int n,
                     int p, int m, const ordination_result& r) {
  const bool rda = method == ordination_method::rda;
  if (rda)
    report_rda_total(iout, lang, r.total_ss, r.total);
  else
    report_cca_total(iout, lang, r.total);
  if (!r.left_out.empty())
    write_lines(iout, numbered_lines(pick(left_out_heading, lang), r.left_out));
  // The second analysis is that of the residuals when explanatory variables were kept,
  // else the PCA or the CA of the table.
  const int kept = m - static_cast<int>(r.left_out.size());
  if (r.has_canonical)
    analysis_of_result(iout, lang, method, scaling, rda ? canonical_rda : canonical_cca,
                       n, p, r.total, r.canonical);
  if (r.has_residual)
    analysis_of_result(iout, lang, method, scaling,
                       kept > 0 ? residuals : rda ? pca : ca, n, p, r.total, r.residual);
}
