// The opening dialogue of a run: language, report destination, banner, data file,
// then the analysis options. Every question is asked before any computation.
#pragma once

#include "analysis/workspace.h"
#include "console/capacity.h"

// A value no question accepts: a null answer to a question never answered before
// leaves this value, so the question is asked again.
constexpr int unanswered = -2147483647 - 1;

// The option variables of the run (all set by the dialogue).
struct options {
  int lang = unanswered;        // 1 French, 2 English
  int iout = 6;                 // report channel: 6 screen, 7 file
  int method = unanswered;      // 1 RDA/PCA, 2 CCA/CA
  int eigmethod = unanswered;   // 1 Householder, 2 SVD
  int compute = unanswered;     // asked only when m > 0: 1 canonical, 2 residuals, 3 both
  int printlevel = unanswered;  // 0 to 4
  int scaling = unanswered;     // 1 or 2
  int maxcanon = 0;             // largest number of canonical eigenvalues
  int maxnoncanon = 0;          // largest number of non-canonical eigenvalues
};

// Runs the whole dialogue; reads n, p, m, y and x through readdata.
void dialogue(options& o, int& n, int& p, int& m, workspace& w);
