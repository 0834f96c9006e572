// One run of canordo-batch as its outputs see it: the engine's result with the names
// of the sites, species and explanatory variables, and the analyses in the order they
// were run (canonical first).
#pragma once

#include <string>
#include <vector>

#include "analysis/ordinate.h"
#include "analysis/permtest.h"
#include "batch/options.h"

struct named_analysis {
  std::string name;    // "canonical", "residual" or "unconstrained"
  std::string prefix;  // axis names: RDA, CCA (canonical), PC, CA (the others)
  const axis_set* axes = nullptr;
  std::vector<double> biplot;  // canonical: used variables x naxes, column by column
  std::string axis_name(int j) const { return prefix + std::to_string(j); }  // j from 1
};

struct batch_run {
  batch_options options;
  int n = 0, p = 0, m = 0;
  std::vector<std::string> sites, species, variables;  // variables: all m, as read
  std::vector<int> used;      // 0-based columns of X the analysis kept
  std::vector<int> left_out;  // 0-based columns of X left out as collinear
  std::string y_source, x_source;  // the files the tables came from
  ordination_result result;
  std::vector<named_analysis> analyses;
  bool tested = false;  // the permutation tests ran: their results are in `tests`
  permtest_result tests;
};

// Fills run.analyses from run.result (after orientation, if any): the names, and the
// biplot scores of the canonical analysis for the variables kept.
void name_analyses(batch_run& run);

// One axis counted over the analyses run: canonical axes first, then the others.
struct plotted_axis {
  const named_analysis* analysis = nullptr;
  int j = 0;  // axis within it, from 1
};
// Axis number k (from 1) of the run; analysis null when there is none.
plotted_axis axis_of(const batch_run& run, int k);
// Number of axes over all analyses.
int axis_count(const batch_run& run);

// The sign convention of --orient: every axis of every analysis is turned so that its
// species score of largest magnitude (the first of equal ones) is positive; species,
// site and linear-combination scores of the axis change sign together.
void orient_axes(ordination_result& result, int p, int n);
