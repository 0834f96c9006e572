// The steps of a run that every front end takes in the same order: the preparation of
// the method, then for each analysis its eigenanalysis and scaling. Each step computes
// into the workspace and returns what it refused; the front end reports in between.
#pragma once

#include "analysis/fault.h"
#include "analysis/settings.h"
#include "analysis/workspace.h"

// The preparation of RDA / PCA (transrda, complete_rda) or of CA / CCA (transcca,
// complete_cca): qbar, the standardised x, the weights and total.
fault prepare(ordination_method method, int n, int p, int m, workspace& w);

// One analysis of a (yhat for the canonical kind, yres for the residual one): eigen, then scalerda or
// scalecca into the workspace (RDA: u, f, z and the check values; CCA: uhat, ul, the
// species scores in f, the site scores in inverse, z). naxes is lowered as eigen lowers
// it; positive receives the number of eigenvalues above the threshold.
// Every matrix has its leading dimension in w for its rows (lead), u excepted: see
// eigenvector_lead.
// A kernel that would stop or pause goes through the run policy or comes back as a fault
// (how).
fault analyse(ordination_method method, eigen_route route, eigen_threshold threshold, scaling_type scaling, axis_kind kind,
              int n, int p, const double* a, int& naxes, int& positive, workspace& w, kernel_failures how);

// The leading dimension of the eigenvectors u after analyse: that of p rows, or on the
// decomposition route that of max(n, p) rows, the decomposition's own matrix beside them.
int eigenvector_lead(const workspace& w, eigen_route route, int n, int p);

// The largest numbers of eigenvalues of a run: RDA min(p, m, n - 1) and min(p, n - 1),
// CCA the same with p - 1. Computed in 64 bits, since the counts of a faulty data file
// may lie near the 32-bit limits: a result below the 32-bit range is the lowest 32-bit
// value, never a wrapped one.
void axis_counts(ordination_method method, int n, int p, int m, int& maxcanon, int& maxnoncanon);
