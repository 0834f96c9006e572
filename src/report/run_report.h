// The analysis of a run and its report, once the options and the data are known: the
// preparation, the regression, the canonical and the second analysis. The console
// program writes each step's report as soon as the step is computed (report_run);
// canordo-batch's --report writes the same lines from the engine's result afterwards
// (report_analyses).
#pragma once

#include "analysis/ordinate.h"
#include "analysis/workspace.h"

// The options of a run, as the dialogue sets them.
struct run_settings {
  int lang = 2;        // 1 French, 2 English
  int iout = 6;        // report channel: the screen (6) or the report file (7)
  ordination_method method = ordination_method::rda;
  eigen_route eigmethod = eigen_route::householder_ql;
  analyses_wanted compute = analyses_wanted::both;  // with m > 0
  printed_matrices print;                           // none
  scaling_type scaling = scaling_type::sites;
  int maxcanon = 0;    // largest number of canonical eigenvalues
  int maxnoncanon = 0; // largest number of non-canonical eigenvalues
};

// Runs the analysis of y (n x p) and x (n x m) in w and writes its report to s.iout.
// A refused step writes its message and ends the run (status 3).
void report_run(run_settings s, int n, int p, int m, workspace& w);

// The lines report_run writes at print level 0 for the analysis whose result is r (y of
// n x p, x of n x m, the method and the scaling r was computed with):
// the total line, the explanatory variables left out, then for each analysis run its
// banner, eigenvalue report and score report. The intermediate matrices of the higher
// print levels are not part of a result. r must hold the engine's scores as computed
// (not turned or rescaled since).
void report_analyses(int iout, int lang, ordination_method method, scaling_type scaling, int n,
                     int p, int m, const ordination_result& r);
