// The figures of canordo-batch: biplot.svg (sites, species, explanatory variables and
// level centroids on two axes), eigenvalues.svg (a scree plot) and tests.svg (the null
// distributions of the permutation tests). Each is drawn from a figure_data, which
// figure_data_of fills from a run: that function is the only one here that reads a
// batch_run, so that a change of the run's shape changes it alone.
//
// Deterministic: the same data give the same bytes on every machine. Text widths come
// from a fixed table of the font family named in the SVG, not from installed fonts.
#pragma once

#include <string>
#include <vector>

#include "batch/run.h"

struct figure_point {
  double x = 0, y = 0;
  std::string name;
};

// One group of points of the biplot, drawn in one colour and one <g id="...">.
struct figure_group {
  std::vector<figure_point> points;
  bool arrows = false;  // drawn as arrows from the origin, not as points
};

// What the figures show, in the engine's units.
struct figure_data {
  std::string title;           // e.g. "RDA, scaling 1: distance biplot"
  std::string x_title, y_title;  // axis titles, with eigenvalue and percentage
  std::string site_scores;     // legend words for the sites: "wa scores", "lc scores" or ""
  figure_group sites, species, variables, centroids;
  int labels = 0;  // 0 auto (groups of more than label_limit points: the farthest only), 1 all, 2 none

  // The scree plot: every eigenvalue of the analyses run, canonical first.
  struct eigenvalue {
    std::string axis;  // RDA1, PC1, ...
    double value = 0;
    bool canonical = false;
  };
  std::vector<eigenvalue> eigenvalues;
  double total = 0;           // total inertia (variance for RDA / PCA)
  bool broken_stick = false;  // PCA / CA: draw the broken-stick expectation
  std::string inertia_word;   // "variance" or "inertia"

  // The permutation tests, in the order they ran.
  struct null_test {
    std::string title;  // "overall test", "axis RDA2", ...
    double f = 0, p = 0;
    int permutations = 0;
    std::vector<double> permuted_f;
  };
  std::vector<null_test> tests;
};

// The number of points of a group above which --labels auto labels only the farthest.
constexpr int label_limit = 80;
// How many of them it labels then.
constexpr int labels_kept = 20;

// The figures' data of a run: axes a and b (from 1, counted over the analyses, canonical
// first) of the biplot (no biplot groups when one of them does not exist); the site
// scores, species and labels as the run's options ask.
figure_data figure_data_of(const batch_run& run, int a, int b);

// Whether the biplot has a point or an arrow to draw: none when its axes do not exist,
// or when --sites none and --species none leave neither variables nor centroids.
bool biplot_has_points(const figure_data& d);

std::string biplot_svg(const figure_data& d);
std::string eigenvalues_svg(const figure_data& d);
// Empty when there are no tests.
std::string tests_svg(const figure_data& d);
