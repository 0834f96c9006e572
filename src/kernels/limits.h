// The numerical limits of the kernels, named once for the plain and the fast versions.
#pragma once

// Sweeps allowed on one eigenvalue in tqli before the run is stopped.
constexpr int tqli_max_sweeps = 50;
// Sweeps allowed on one singular value in svdcmp before the run pauses.
constexpr int svdcmp_max_sweeps = 30;
// A gaussj pivot of this magnitude or less is taken as singular: the single-precision
// 1.0e-8 widened to double, 9.99999993922529e-9, not the double 1.0e-8.
constexpr double gaussj_pivot_threshold = double(1.0e-8f);
