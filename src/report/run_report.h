// The report of a run's analysis, once the options and the data are known: the
// preparation, the regression, the canonical and the second analysis. The console
// program writes each step's report as soon as the step is computed (report_observer,
// told of the steps by the analysis); canordo-batch's --report writes the same lines
// from the engine's result afterwards (report_analyses). Both write each analysis with
// the same code.
#pragma once

#include <string>
#include <vector>

#include "analysis/ordinate.h"
#include "analysis/settings.h"
#include "analysis/workspace.h"
#include "textio/sink.h"

// The options of a run, as the dialogue sets them.
struct run_settings {
  int lang = 2;        // 1 French, 2 English
  ordination_method method = ordination_method::rda;
  eigen_route eigmethod = eigen_route::householder_ql;
  analyses_wanted compute = analyses_wanted::both;  // with m > 0
  printed_matrices print;                           // none
  scaling_type scaling = scaling_type::sites;
  int maxcanon = 0;    // largest number of canonical eigenvalues
  int maxnoncanon = 0; // largest number of non-canonical eigenvalues
};

// The analysis of a run of these settings on y (n x p) and x (n x m) held in a
// workspace: its input to ordinate_steps.
ordination_input run_input(const run_settings& s, int n, int p, int m);

// Writes the report of a run into out as the analysis tells of its steps: after the
// preparation the matrices printed and the total line, after the regression the
// variables left out and the matrices printed, the banner of each analysis as it
// begins, its eigenvalue and score reports when done, read in the workspace (the result
// keeps no array). Collinear variables are left out without a word here; the kernels'
// failures come back as faults.
class report_observer : public ordination_observer {
 public:
  report_observer(line_sink& out, const run_settings& s, int n, int p, int m)
      : out_(out), s_(s), n_(n), p_(p), m_(m) {}
  bool keeps_arrays() const override { return false; }
  void prepared(const workspace& w, const ordination_result& r) override;
  void regressed(const workspace& w, const ordination_result& r, int kept) override;
  void analysis_starting(axis_kind kind, int kept) override;
  void analysis_done(const workspace& w, const axis_view& a) override;

 protected:
  line_sink& out_;
  run_settings s_;
  int n_, p_, m_;
  double total_ = 0;  // the 100 % of the eigenvalue reports
};

// The lines that name collinear explanatory variables (numbers from 1 in X) as they are
// found, before the regression's pause.
std::string collinear_lines(int lang, const std::vector<int>& found);

// The lines a run writes at print level 0 for the analysis whose result is r (y of
// n x p, x of n x m, the method and the scaling r was computed with): the total line,
// the explanatory variables left out, then for each analysis run its banner, eigenvalue
// report and score report. The intermediate matrices of the higher print levels are
// not part of a result. r must hold the engine's scores as computed (not turned or
// rescaled since).
void report_analyses(line_sink& out, int lang, ordination_method method, scaling_type scaling, int n,
                     int p, int m, const ordination_result& r);
