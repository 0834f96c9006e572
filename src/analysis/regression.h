// Weighted regression of the prepared matrix qbar on the standardised X.
#pragma once

#include "analysis/workspace.h"

// With m > 0: yhat = D^(1/2) X (X'DX)^-1 X' D^(1/2) Q (the fitted values), yres = Q - yhat,
// z = B = (X'DX)^-1 X' D^(1/2) Q, inverse = (X'DX)^-1, f = X', where Q is qbar and D the
// diagonal of the row weights; the inversion pauses on a (nearly) singular matrix.
// With m = 0: yres is a copy of qbar.
void regression(const int& n, const int& p, const int& m, workspace& w);
