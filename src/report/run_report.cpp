#include "report/run_report.h"

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/steps.h"
#include "report/eigen_report.h"
#include "report/prep_report.h"
#include "report/score_report.h"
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

// The banner of an analysis: the canonical one, the residuals' when explanatory
// variables were kept, else the PCA or the CA of the table.
void banner(line_sink& out, int lang, ordination_method method, axis_kind kind, int kept) {
  const bool rda = method == ordination_method::rda;
  const bilingual& b = kind == axis_kind::canonical ? (rda ? canonical_rda : canonical_cca)
                       : kept > 0                   ? residuals
                       : rda                        ? pca
                                                    : ca;
  text_line(out, {pick(b, lang)});
}

void total_line(line_sink& out, int lang, ordination_method method, const ordination_result& r) {
  if (method == ordination_method::rda)
    report_rda_total(out, lang, r.total_ss, r.total);
  else
    report_cca_total(out, lang, r.total);
}

void left_out_lines(line_sink& out, int lang, const std::vector<int>& left_out) {
  if (!left_out.empty()) out.write(numbered_lines(pick(left_out_heading, lang), left_out));
}

// The eigenvalue and score reports of one analysis a. The scores of an analysis without
// axes are absent, yet the layout walks their rows: an array of zeros stands in for them
// then. u and uhat (CA / CCA: p x naxes and n x naxes, the leading dimensions of a's
// species and sites) are printed before the scores when given.
void analysis_report(line_sink& out, int lang, ordination_method method, scaling_type scaling, int n,
                     int p, double total, const axis_view& a, const double* u = nullptr,
                     const double* uhat = nullptr) {
  eigen_report(out, lang, method, a.kind, a.positive, a.naxes, a.eigval, a.cumulative, total,
               a.eigsum);
  const std::vector<double> none(a.naxes > 0 ? 0 : static_cast<std::size_t>(std::max(n, p)));
  auto rows = [&](const double* v) { return v ? v : none.data(); };
  const bool canonical = a.kind == axis_kind::canonical;
  const double* lc = canonical ? a.sites_lc : a.sites;
  if (method == ordination_method::rda)
    rda_score_report(out, lang, scaling, a.kind, n, p, a.naxes, a.ldspecies, a.ldsites,
                     rows(a.species), rows(a.sites), rows(lc), a.sums_of_squares, a.lengths,
                     a.site_variances, canonical ? a.lc_variances : a.site_variances);
  else
    cca_score_report(out, lang, scaling, a.kind, u && uhat, n, p, a.naxes, a.ldspecies,
                     a.ldsites, u ? rows(u) : nullptr, uhat ? rows(uhat) : nullptr,
                     rows(a.species), rows(a.sites), rows(lc));
}

}  // namespace

ordination_input run_input(const run_settings& s, int n, int p, int m) {
  ordination_input in;
  in.n = n, in.p = p, in.m = m;
  in.method = s.method;
  in.eigmethod = s.eigmethod;
  in.compute = s.compute;
  in.scaling = s.scaling;
  in.maxcanon = s.maxcanon;
  in.maxnoncanon = s.maxnoncanon;
  return in;
}

void report_observer::prepared(const workspace& w, const ordination_result& r) {
  // The completion of the preparation changes neither the centred Y, nor Q-bar, nor X:
  // the intermediate matrices are printed after it.
  const int ld = w.lead(n_);
  if (s_.method == ordination_method::rda)
    report_rda_matrices(out_, s_.lang, s_.print, n_, p_, m_, ld, w.y, w.x);
  else
    report_cca_matrices(out_, s_.lang, s_.print, n_, p_, m_, ld, w.qbar, w.x);
  total_line(out_, s_.lang, s_.method, r);
  total_ = r.total;
}

void report_observer::regressed(const workspace& w, const ordination_result& r, int kept) {
  left_out_lines(out_, s_.lang, r.left_out);
  if (kept > 0) report_regression(out_, s_.lang, s_.print, n_, p_, w.lead(n_), w.yhat, w.yres);
}

void report_observer::analysis_starting(axis_kind kind, int kept) {
  banner(out_, s_.lang, s_.method, kind, kept);
}

void report_observer::analysis_done(const workspace& w, const axis_view& a) {
  if (s_.method != ordination_method::cca || !s_.print.eigenvectors) {
    analysis_report(out_, s_.lang, s_.method, s_.scaling, n_, p_, total_, a);
    return;
  }
  // U and U-hat beside the scores, at the leading dimensions of the scores: as they lie
  // in a workspace at capacity, else copied.
  const int ldu = eigenvector_lead(w, s_.eigmethod, n_, p_), lduhat = w.lead(n_);
  if (ldu == a.ldspecies && lduhat == a.ldsites) {
    analysis_report(out_, s_.lang, s_.method, s_.scaling, n_, p_, total_, a, w.u, w.uhat);
    return;
  }
  axis_view copied = a;
  const std::vector<double> u = column_block(w.u, p_, a.naxes, ldu);
  const std::vector<double> uhat = column_block(w.uhat, n_, a.naxes, lduhat);
  const std::vector<double> species = column_block(a.species, p_, a.naxes, a.ldspecies);
  const std::vector<double> sites = column_block(a.sites, n_, a.naxes, a.ldsites);
  const std::vector<double> lc = a.sites_lc ? column_block(a.sites_lc, n_, a.naxes, a.ldsites)
                                            : std::vector<double>{};
  copied.species = species.data(), copied.ldspecies = p_;
  copied.sites = sites.data(), copied.ldsites = n_;
  copied.sites_lc = a.sites_lc ? lc.data() : nullptr;
  analysis_report(out_, s_.lang, s_.method, s_.scaling, n_, p_, total_, copied, u.data(),
                  uhat.data());
}

std::string collinear_lines(int lang, const std::vector<int>& found) {
  return numbered_lines(pick(collinear_heading, lang), found);
}

void report_analyses(line_sink& out, int lang, ordination_method method, scaling_type scaling, int n,
                     int p, int m, const ordination_result& r) {
  total_line(out, lang, method, r);
  left_out_lines(out, lang, r.left_out);
  const int kept = m - static_cast<int>(r.left_out.size());
  if (r.has_canonical) {
    banner(out, lang, method, axis_kind::canonical, kept);
    analysis_report(out, lang, method, scaling, n, p, r.total, view_of(r.canonical, n, p));
  }
  if (r.has_residual) {
    banner(out, lang, method, axis_kind::residual, kept);
    analysis_report(out, lang, method, scaling, n, p, r.total, view_of(r.residual, n, p));
  }
}
