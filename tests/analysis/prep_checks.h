// Helpers of the preparation and regression tests: a zeroed workspace at the unit
// tests' capacity, element access by (i, j) from 1, and the text a step writes to the
// report, caught in a scratch file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "textio/channels.h"
#include "analysis/workspace.h"
#include "support/test_support.h"

namespace prep_checks {

// The report channel when the report goes to a file.
constexpr int report_channel = 7;

// The leading dimension of the test workspace.
constexpr int mdim = 100;

// Element (i, j) of a workspace matrix.
inline double& at(double* a, int i, int j) { return a[(j - 1) * mdim + (i - 1)]; }

// The channels and the workspace, set up once per test process as the program does
// at its start.
inline workspace& process_workspace() {
  static workspace w;
  static bool allocated = false;
  if (!allocated) {
    channels_init();
    workspace_allocate(w, mdim);
    allocated = true;
  }
  return w;
}

// The workspace set back to 0 for a new test.
inline workspace& fresh_workspace() {
  workspace& w = process_workspace();
  const std::size_t square = static_cast<std::size_t>(mdim) * mdim;
  for (double* a : {w.y, w.x, w.qbar, w.yhat, w.yres, w.f, w.inverse, w.u, w.uhat, w.ul, w.z})
    std::fill_n(a, square, 0.0);
  for (double* v : {w.rowsum, w.rowweight, w.sqrtrowweight, w.invsqrtrowweight, w.colweight,
                    w.sqrtcolweight, w.invsqrtcolweight, w.colsum, w.colsumsq, w.colmean, w.colsd,
                    w.eigval, w.sqrtval, w.offdiag, w.work, w.sumsq, w.lengths,
                    w.fvariances, w.zvariances})
    std::fill_n(v, mdim, 0.0);
  w.total = w.total_ss = w.grandtotal = w.eigsum = 0;
  return w;
}

// Rows of Y (p values) followed by X (m values), one object per row, into y and x.
inline void load(workspace& w, int p, int m, const std::vector<std::vector<double>>& rows) {
  for (std::size_t i = 1; i <= rows.size(); ++i) {
    for (int j = 1; j <= p; ++j) at(w.y, i, j) = rows[i - 1][j - 1];
    for (int k = 1; k <= m; ++k) at(w.x, i, k) = rows[i - 1][p + k - 1];
  }
}

// A scratch file name that no other test uses, short enough for a channel (79
// characters at most).
inline std::string scratch_for(const std::string& what) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::size_t h =
      std::hash<std::string>{}(std::string(info->test_suite_name()) + "." + info->name());
  char name[64];
  std::snprintf(name, sizeof name, "prep_%016zx_%s", h, what.c_str());
  return scratch_path(name);
}

// What step() writes to the report channel, connected to a fresh scratch file.
template <class Step>
std::string report_of(Step&& step) {
  process_workspace();  // the channels are set up there
  const std::string path = scratch_for("report");
  std::remove(path.c_str());
  open_by_name(report_channel, path);
  release_report();
  step();
  close_channel(report_channel);
  return read_file(path);
}

}  // namespace prep_checks
