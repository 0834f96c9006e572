// The command line of canordo-batch: every choice of the console's dialogue as an
// option, plus the inputs and outputs. The options are declared in one place
// (options.cpp) so that a new group of options adds one block there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/settings.h"

struct batch_options {
  // Input: the console's data file, or a Y table and an optional X table in CSV.
  std::string data;
  std::string y;
  std::string x;
  std::string z;  // --z: a covariable table, rows matched to those of Y by name
  char separator = 0;  // 0: detected from each file's header
  bool latin1 = false;  // --encoding latin1: names in Latin-1, turned into UTF-8
  // The explanatory table's columns read as factors, or as numbers, whatever their cells.
  std::vector<std::string> factors, numerics;
  // --condition: columns of the explanatory table taken as covariables (a partial analysis).
  std::vector<std::string> conditions;
  bool na_omit = false;         // --na omit: sites with a missing value are left out
  std::string transform = "none";  // of Y: none, hellinger, chord, presence, standardize, log1p
  // The analysis.
  ordination_method method = ordination_method::rda;  // PCA / CA without X
  eigen_route eigmethod = eigen_route::householder_ql;
  analyses_wanted compute = analyses_wanted::both;     // with X
  bool compute_given = false;
  scaling_type scaling = scaling_type::sites;
  bool vegan_scores = false;  // --scores vegan: RDA / PCA scores times vegan's constants
  // Output.
  std::string out = ".";
  bool force = false;
  int axis1 = 1, axis2 = 2;  // axes of the picture, counted over the analyses run
  bool orient = false;
  std::string report;
  int lang = 2;  // 1 French, 2 English
  bool quiet = false;
  // The biplot's content.
  int labels = 0;        // 0 auto (a group of more than 80 points: its farthest only), 1 all, 2 none
  int site_scores = 1;   // 1 wa (from Y), 2 lc (linear combinations of X), 0 none
  bool species = true;   // draw the species
  // Permutation tests of the canonical analysis (0 permutations: none).
  int permutations = 0;
  std::uint64_t seed = 1;  // fixed, so that a run repeats unless another seed is asked for
  bool by_axis = false;    // --by axis: the forward test of every canonical axis
  int by_terms = 0;        // --by term: 1, each term after the ones before it; --by margin: 2
  bool by_overall = false; // --by overall: the overall test alone
  // --cca-weights fixed: a CCA's permuted rows leave their weights where they were (the
  // form of vegan 2.5-1 to 2.6-4); moving, the default, moves each row's weight with it.
  bool cca_fixed_weights = false;
  // --select forward: the terms of X added one at a time (see batch/selection.h); the
  // analysis and the tests are then those of the terms selected.
  bool select_forward = false;
  double alpha = 0.05;  // --alpha: the largest permutation p of a term added
  int threads = 0;         // 0: not given (the machine's cores)
};

enum class parse_outcome {
  run,    // options set; go on
  done,   // --help or --version written to `text`: exit 0
  usage,  // a usage error described in `text`: exit 2
};

// The program's version, also written into summary.json.
const char* batch_version();

// Reads argv into o. The language is taken from --lang before anything else, so that
// a usage error is worded in it.
parse_outcome parse_options(int argc, const char* const* argv, batch_options& o, std::string& text);
