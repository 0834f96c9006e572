// The opening dialogue of a run: language, report destination, banner, data file,
// then the analysis options. Every question is asked before any computation.
#pragma once

#include "analysis/workspace.h"
#include "console/capacity.h"
#include "report/run_report.h"

// A value no question accepts: a null answer to a question never answered before
// leaves this value, so the question is asked again.
constexpr int unanswered = -2147483647 - 1;

// The option variables of the run, all set by the dialogue: the settings of the run,
// each question's variable unanswered until its answer is read.
struct options : run_settings {
  options() {
    lang = unanswered;
    method = unanswered;
    eigmethod = unanswered;
    compute = unanswered;  // asked only when m > 0
    printlevel = unanswered;
    scaling = unanswered;
  }
};

// Runs the whole dialogue; reads n, p, m, y and x through readdata.
void dialogue(options& o, int& n, int& p, int& m, workspace& w);
