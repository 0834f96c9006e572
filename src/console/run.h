// The analysis of a console run, after the dialogue: the steps of the analysis in the
// console's workspace, each reported as it completes, then the end of the run on a
// fault with its message.
#pragma once

#include "analysis/fault.h"
#include "analysis/workspace.h"
#include "report/run_report.h"

// Runs the analysis of y (n x p) and x (n x m), held in w, and writes its report to the
// channel iout (the screen or the report file). Collinear explanatory variables are named on the screen before the pause of
// the inversion; the kernels stop or pause through the run policy. A refused step
// writes its message and ends the run (status 3).
void console_run(const run_settings& s, int iout, int n, int p, int m, workspace& w);

// Writes the message of f (the data faults to the report channel iout, a negative
// eigenvalue to the screen) and stops the run with status 3.
[[noreturn]] void stop_on_fault(int iout, int lang, const fault& f);
