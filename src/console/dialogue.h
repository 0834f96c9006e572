// The opening dialogue of a run: language, report destination, banner, data file,
// then the analysis options. Every question is asked before any computation.
#pragma once

#include "analysis/workspace.h"
#include "console/capacity.h"
#include "report/run_report.h"

// A value no question accepts: a null answer to a question never answered before
// leaves this value, so the question is asked again.
constexpr int unanswered = -2147483647 - 1;

// The answers of the dialogue, numbered as the menus number them, each question's
// variable unanswered until its answer is read.
struct options {
  int lang = unanswered;
  int iout = 6;  // report channel: the screen (6) or the report file (7)
  int method = unanswered;
  int eigmethod = unanswered;
  int compute = unanswered;  // asked only when m > 0
  int printlevel = unanswered;
  int scaling = unanswered;
  int maxcanon = 0, maxnoncanon = 0;
};

// Runs the whole dialogue; reads n, p, m, y and x through readdata.
void dialogue(options& o, int& n, int& p, int& m, workspace& w);

// The settings of the run that the answers give: the one place where the menus' numbers
// become the analysis's choices.
run_settings settings_of(const options& o);
// The matrices print level 0 to 4 prints: 1 the prepared ones, 2 the regression's, 3 the
// eigenvectors of CA / CCA, 4 all of them.
printed_matrices printed_at(int level);
