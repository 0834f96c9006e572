// --select forward: the terms of X added one at a time, against vegan's ordiR2step
// (tests/fixtures/vegan, make_selection_fixtures.R) on six models that end in each of
// the ways a selection ends: every term added, a term refused on its p, a term refused on
// the full model's adjusted R2, none selected. Mite with 22 spatial variables takes 12
// steps whose p depend on testing each term under the reduced model (permuting the rows
// of the data instead gives PCNM6 p = 0.07 where vegan has 0.02). The same with covariables
// (--condition, --z), against ordiR2step from Y ~ 1 + Condition(Z)
// (make_partial_selection_fixtures.R). A term collinear with another one enters whole
// (make_alias_selection_fixtures.R), and the analysis is that of the terms selected. Then
// the options it refuses, and the bits it repeats.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "batch/batch_support.h"
#include "support/test_support.h"

namespace {

using cells = std::vector<std::vector<std::string>>;

// Text that is not a number gives 0 and trailing text is ignored, with no error reported, so a
// malformed cell shows up only as a mismatch in the comparison it feeds.
double number(const std::string& s) { return std::strtod(s.c_str(), nullptr); }
std::string fixture(const std::string& name) { return source_folder() + "/tests/fixtures/vegan/" + name; }

const struct selection_case {
  const char* model;
  const char* y;
  const char* x;
  const char* transform;
  const char* stop;  // the last line said on the screen starts with it
  const char* code;  // summary.json's selection.stop
  std::vector<std::string> used;  // biplot.csv's variables: the columns of the terms selected
  std::vector<std::string> more = {};  // more arguments, the covariables (a .csv: a fixture)
} cases[] = {
    {"mite_hellinger", "mite.csv", "mite_env_full.csv", "hellinger", "selection: every term added", "all_terms",
     {"SubsDens", "WatrCont", "SubstrateInterface", "SubstrateLitter", "SubstrateSphagn1", "SubstrateSphagn2",
      "SubstrateSphagn3", "SubstrateSphagn4", "ShrubMany", "ShrubNone", "TopoHummock"}},
    {"vare_raw", "varespec.csv", "varechem.csv", "none", "selection stopped: Humdepth would have p = ", "p_above",
     {"N", "K", "Al", "Baresoil"}},
    {"vare_hellinger", "varespec.csv", "varechem.csv", "hellinger",
     "selection stopped: with K, the adjusted R2 0.24674 would exceed the full model's 0.232172", "r2_above", {"Al"}},
    {"dune_terms", "dune.csv", "dune_env_terms.csv", "none",
     "selection stopped: with Moisture, the adjusted R2 0.345033 would exceed the full model's 0.336658", "r2_above",
     {"ManagementHF", "ManagementNM", "ManagementSF"}},
    {"mite_pcnm", "mite.csv", "mite_env_pcnm.csv", "hellinger", "selection stopped: SubsDens would have p = ",
     "p_above",
     {"WatrCont", "SubstrateInterface", "SubstrateLitter", "SubstrateSphagn1", "SubstrateSphagn2", "SubstrateSphagn3",
      "SubstrateSphagn4", "ShrubMany", "ShrubNone", "PCNM1", "PCNM2", "PCNM3", "PCNM4", "PCNM6", "PCNM7", "PCNM8",
      "PCNM9", "PCNM16"}},
    {"vare_five", "varespec.csv", "varechem_five.csv", "hellinger",
     "selection stopped: with Ca, the adjusted R2 0.0694783 would exceed the full model's 0.0623187", "r2_above", {}},
};

// With covariables, the R2 and adjusted R2 those of the partial model. mite_topo: the
// adjusted R2 with Shrub, the last term, equals the full model's; ordiR2step refuses it on
// 3e-16 of rounding (its row in the fixture is "tie", with add1's F and p), here it is added.
// mite_pcnm_topo gives Topo as a --z table (TopoHummock) and in X, where it is left out as
// a covariable's copy.
const selection_case partial_cases[] = {
    {"dune_a1", "dune.csv", "dune_env_select.csv", "none",
     "selection stopped: with Moisture, the adjusted R2 0.290392 would exceed the full model's 0.278822", "r2_above",
     {"ManagementHF", "ManagementNM", "ManagementSF"}, {"--condition", "A1"}},
    {"mite_topo", "mite.csv", "mite_env_full.csv", "hellinger", "selection: every term added", "all_terms",
     {"SubsDens", "WatrCont", "SubstrateInterface", "SubstrateLitter", "SubstrateSphagn1", "SubstrateSphagn2",
      "SubstrateSphagn3", "SubstrateSphagn4", "ShrubMany", "ShrubNone"},
     {"--condition", "Topo"}},
    {"mite_pcnm_topo", "mite.csv", "mite_env_pcnm.csv", "hellinger",
     "selection stopped: with PCNM11, the adjusted R2 0.391191 would exceed the full model's 0.385889", "r2_above",
     {"SubsDens", "WatrCont", "SubstrateInterface", "SubstrateLitter", "SubstrateSphagn1", "SubstrateSphagn2",
      "SubstrateSphagn3", "SubstrateSphagn4", "PCNM1", "PCNM2", "PCNM3", "PCNM4", "PCNM5", "PCNM6", "PCNM7", "PCNM8",
      "PCNM9", "PCNM16"},
     {"--z", "partial_mite_z.csv"}},
};

// A term collinear with another term of X enters every model whole when that other term
// is not in it (make_alias_selection_fixtures.R): Manure's level 0 is Management's NM.
// With Manure first in the table, Management has its 3 df at step 1, as in ordiR2step
// (aliased once in the table's order, it would have 2, and Manure would be chosen); with
// Manure last, it is the candidate refused after Moisture with its 4 df.
const selection_case alias_cases[] = {
    {"dune_manure_first", "dune.csv", "dune_env_manure_first.csv", "none",
     "selection stopped: with Manure, the adjusted R2 0.277952 would exceed the full model's 0.257868", "r2_above",
     {"ManagementHF", "ManagementNM", "ManagementSF"}},
    {"dune_manure_first_hellinger", "dune.csv", "dune_env_manure_first.csv", "hellinger",
     "selection stopped: with A1, the adjusted R2 0.221801 would exceed the full model's 0.204173", "r2_above",
     {"ManagementHF", "ManagementNM", "ManagementSF"}},
    {"dune_select_hellinger", "dune.csv", "dune_env_select.csv", "hellinger",
     "selection stopped: with Manure, the adjusted R2 0.350822 would exceed the full model's 0.297085", "r2_above",
     {"Moisture2", "Moisture4", "Moisture5"}},
};

// Splits on newlines and keeps empty lines. Text after the last newline is dropped: "a\nb" gives
// only "a", so a line counts only once it is ended.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
    out.push_back(text.substr(from, nl - from));
  return out;
}

}  // namespace

namespace {

// The selection of each case, through the program, against the fixture's steps and full
// models, and when refused_file is given, the candidate refused (term, df, adjusted R2).
template <std::size_t N>
void expect_vegan_selections(const selection_case (&cases)[N], const char* steps_file, const char* full_file,
                             const char* refused_file = nullptr) {
  const cells steps = csv_cells(read_file(fixture(steps_file)));
  const cells full = csv_cells(read_file(fixture(full_file)));
  const cells refused = refused_file ? csv_cells(read_file(fixture(refused_file))) : cells{};
  const int n_perm = 999;
  for (const selection_case& c : cases) {
    SCOPED_TRACE(c.model);
    cells vegan;
    for (const auto& row : steps)
      if (row[0] == c.model) vegan.push_back(row);
    std::vector<std::string> args = {"--y", fixture(c.y), "--x", fixture(c.x), "--transform", c.transform,
                                     "--permutations", "999", "--select", "forward", "--out", "out"};
    for (const std::string& a : c.more)
      args.push_back(a.size() > 4 && a.compare(a.size() - 4, 4, ".csv") == 0 ? fixture(a) : a);
    const batch_result r = run_batch(std::string("selection_") + c.model, args, {});
    ASSERT_EQ(r.status, 0) << r.err;
    const cells ours = csv_cells(read_file(r.dir + "/out/selection.csv"));
    ASSERT_FALSE(ours.empty());
    EXPECT_EQ(ours[0], (std::vector<std::string>{"step", "term", "df", "R2", "adjusted_R2", "F", "p",
                                                 "permutations", "seed"}));
    ASSERT_EQ(ours.size() - 1, vegan.size());
    std::vector<std::string> said;
    for (const std::string& line : lines_of(r.out))
      if (line.rfind("selection", 0) == 0) said.push_back(line);
    ASSERT_EQ(said.size(), vegan.size() + 1) << r.out;
    for (std::size_t k = 0; k < vegan.size(); ++k) {
      const auto& o = ours[k + 1];
      const auto& v = vegan[k];
      SCOPED_TRACE(v[2]);
      EXPECT_EQ(o[0], std::to_string(k + 1));
      EXPECT_EQ(o[1], v[2]);
      EXPECT_EQ(o[2], v[5]);  // df
      EXPECT_NEAR(number(o[3]), number(v[3]), 1e-10);  // R2
      EXPECT_NEAR(number(o[4]), number(v[4]), 1e-10);  // adjusted R2
      EXPECT_NEAR(number(o[5]), number(v[6]), 1e-10 * number(v[6]));  // F
      // p within four standard errors of the difference of two estimates, plus 2 / N.
      const double p = number(v[7]), se = std::sqrt(2 * p * (1 - p) / n_perm);
      EXPECT_NEAR(number(o[6]), p, 4 * se + 2.0 / n_perm);
      EXPECT_EQ(o[7], "999");
      EXPECT_EQ(o[8], std::to_string(k + 1));  // the seed of step k: 1 + k - 1
      EXPECT_EQ(said[k].rfind("selection, step " + std::to_string(k + 1) + ": " + v[2] + " (" + v[5] + " df)", 0), 0u)
          << said[k];
    }
    EXPECT_EQ(said.back().rfind(c.stop, 0), 0u) << said.back();
    // The analysis is that of the terms selected.
    const cells biplot = csv_cells(read_file(r.dir + "/out/biplot.csv"));
    std::vector<std::string> used;
    for (std::size_t i = 1; i < biplot.size(); ++i) used.push_back(biplot[i][0]);
    EXPECT_EQ(used, c.used);
    const auto summary = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"));
    EXPECT_EQ(summary["variables_used"].get<std::vector<std::string>>(), c.used);
    const auto& selection = summary["selection"];
    EXPECT_EQ(selection["stop"], c.code);
    EXPECT_EQ(selection["steps"].size(), vegan.size());
    EXPECT_EQ(selection["refused"].is_null(), std::string(c.code) == "all_terms");
    for (const auto& row : full)
      if (row[0] == c.model) {
        EXPECT_NEAR(selection["full_r_squared"].get<double>(), number(row[1]), 1e-10);
        EXPECT_NEAR(selection["full_adjusted_r_squared"].get<double>(), number(row[2]), 1e-10);
      }
    for (const auto& row : refused)
      if (row[0] == c.model) {
        ASSERT_FALSE(selection["refused"].is_null());
        EXPECT_EQ(selection["refused"]["term"], row[1]);
        EXPECT_NEAR(selection["refused"]["adjusted_r_squared"].get<double>(), number(row[2]), 1e-10);
        EXPECT_EQ(selection["refused"]["df"].get<int>(), number(row[3]));
      }
    if (vegan.empty()) {
      // None selected: the unconstrained analysis, nothing to test.
      EXPECT_FALSE(summary.contains("r_squared"));
      const std::vector<std::string> files = folder_entries(r.dir + "/out");
      EXPECT_EQ(std::find(files.begin(), files.end(), "tests.csv"), files.end());
    } else {
      EXPECT_NEAR(summary["r_squared"]["r_squared"].get<double>(), number(vegan.back()[3]), 1e-10);
      EXPECT_NEAR(summary["r_squared"]["adjusted"].get<double>(), number(vegan.back()[4]), 1e-10);
      EXPECT_NE(read_file(r.dir + "/out/tests.csv").find("overall,"), std::string::npos);
    }
  }
}

}  // namespace

TEST(batch_selection, forward_selection_equals_vegan_ordiR2step) {
  expect_vegan_selections(cases, "selection_steps.csv", "selection_full.csv");
}

TEST(batch_selection, with_covariables_equals_vegan_ordiR2step_from_a_partial_model) {
  expect_vegan_selections(partial_cases, "selection_partial_steps.csv", "selection_partial_full.csv");
  // None selected: the PCA of Y freed of the covariables.
  const batch_result r = run_batch("selection_partial_none",
                                   {"--y", fixture("dune.csv"), "--x", fixture("dune_env_select.csv"), "--condition",
                                    "A1", "--permutations", "99", "--select", "forward", "--alpha", "0.001", "--out",
                                    "out"},
                                   {});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("selection stopped: Management would have p = 0.01 > 0.001 (F = 2.5218)"), std::string::npos)
      << r.out;
  const auto summary = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"));
  const double total = summary["total_variance"].get<double>(), conditional = summary["conditional_variance"];
  EXPECT_GT(conditional, 0);
  EXPECT_NEAR(summary["analyses"]["unconstrained"]["eigenvalue_sum"].get<double>(), total - conditional, 1e-10 * total);
}

TEST(batch_selection, a_term_enters_whole_unless_the_model_already_spans_part_of_it) {
  expect_vegan_selections(alias_cases, "selection_alias_steps.csv", "selection_alias_full.csv",
                          "selection_alias_refused.csv");
}

// The analysis after a selection is that of a run given only the terms selected: every
// output the same bits but for the tests' seconds and the selection's own. With both of
// Manure and Management selected (Management first, Manure then with 3 df), the table's
// order decides which dummy the analysis leaves out (ManagementNM), as it does for a run
// without --select. When X has terms not selected, the centroids are those of the factors
// selected alone (centroids.csv, biplot.svg), while summary.json still lists every variable.
TEST(batch_selection, the_analysis_is_that_of_a_run_given_only_the_terms_selected) {
  // dune_env_manure_first.csv's first three columns (row names, Manure, Management), and
  // dune_env_select.csv's Moisture.
  std::string both, moisture;
  for (const std::string& line : lines_of(read_file(fixture("dune_env_manure_first.csv"))))
    both += line.substr(0, line.find(',', line.find(',', line.find(',') + 1) + 1)) + "\n";
  for (const auto& row : csv_cells(read_file(fixture("dune_env_select.csv"))))
    moisture += "\"" + row[0] + "\",\"" + row[2] + "\"\n";
  const struct {
    const char* tag;
    std::vector<std::string> args;  // besides --y, --x and the options of the selection
    std::string selected;           // the X table of the run without --select
    std::vector<std::string> more;  // its options
    std::vector<std::string> same;  // the outputs to compare
    const char* steps;              // selection.csv's terms, in order
  } cases[] = {
      {"both", {"--x", "x.csv", "--permutations", "99", "--alpha", "1"}, both, {},
       {"eigenvalues.csv", "sites.csv", "species.csv", "biplot.csv", "centroids.csv", "biplot.svg",
        "eigenvalues.svg", "tests.svg", "tests.csv", "summary.json"},
       "Management,Manure"},
      {"moisture", {"--x", fixture("dune_env_select.csv"), "--permutations", "999", "--transform", "hellinger"},
       moisture, {"--factor", "Moisture", "--transform", "hellinger"},
       {"eigenvalues.csv", "sites.csv", "species.csv", "biplot.csv", "centroids.csv", "biplot.svg", "eigenvalues.svg",
        "tests.svg", "tests.csv"},
       "Moisture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    std::vector<std::string> args = {"--y", fixture("dune.csv"), "--select", "forward", "--out", "out"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const batch_result s = run_batch(std::string("selection_as_given_") + c.tag, args, {{"x.csv", both}});
    ASSERT_EQ(s.status, 0) << s.err;
    std::string terms;
    for (const auto& row : csv_cells(read_file(s.dir + "/out/selection.csv")))
      if (row[0] != "step") terms += (terms.empty() ? "" : ",") + row[1];
    EXPECT_EQ(terms, c.steps);
    std::vector<std::string> given = {"--y", fixture("dune.csv"), "--x", "x.csv", "--permutations",
                                      c.tag == std::string("both") ? "99" : "999", "--out", "out"};
    given.insert(given.end(), c.more.begin(), c.more.end());
    const batch_result g = run_batch(std::string("selection_as_given_") + c.tag + "_without", given,
                                     {{"x.csv", c.selected}});
    ASSERT_EQ(g.status, 0) << g.err;
    for (const std::string& file : c.same) {
      SCOPED_TRACE(file);
      std::string ours = read_file(s.dir + "/out/" + file), theirs = read_file(g.dir + "/out/" + file);
      if (file == "tests.csv") ours = without_seconds(ours), theirs = without_seconds(theirs);
      if (file == "summary.json") {
        auto a = nlohmann::json::parse(summary_without_seconds(ours));
        ASSERT_TRUE(a.contains("selection"));
        a.erase("selection");
        ours = a.dump(1), theirs = nlohmann::json::parse(summary_without_seconds(theirs)).dump(1);
      }
      EXPECT_EQ(ours, theirs);
    }
  }
}

// X given twice (a copy of each column, renamed): more columns than sites, the copies
// adding nothing to any model, so the selection is that of X once.
TEST(batch_selection, copies_of_the_terms_change_nothing_even_beyond_the_sites) {
  std::string twice;
  for (const auto& row : csv_cells(read_file(fixture("dune_env_select.csv")))) {
    const bool header = twice.empty();
    std::string line = "\"" + row[0] + "\"";
    for (int copy = 0; copy < 2; ++copy)
      for (std::size_t j = 1; j < row.size(); ++j)
        line += j == 5 && !header ? "," + row[j]  // A1, a number; the factors' levels quoted
                                  : ",\"" + row[j] + (header && copy ? "Copy" : "") + "\"";
    twice += line + "\n";
  }
  std::string first;
  for (const char* x : {"once.csv", "twice.csv"}) {
    const batch_result r = run_batch(std::string("selection_copies_") + x,
                                     {"--y", fixture("dune.csv"), "--x", x, "--permutations", "99", "--select",
                                      "forward", "--out", "out"},
                                     {{"once.csv", read_file(fixture("dune_env_select.csv"))}, {"twice.csv", twice}});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = read_file(r.dir + "/out/selection.csv") + read_file(r.dir + "/out/biplot.csv");
    if (first.empty()) first = text;
    else EXPECT_EQ(text, first);
  }
  EXPECT_NE(first.find("Management,3,"), std::string::npos) << first;
}

// CCA: every adjusted R2 from permutations, here in vegan's form (--cca-weights fixed).
// ordiR2step draws its own, so the fixture holds four of its runs (make_cca_selection_fixtures.R):
// the steps all four took must be ours, with R2 and F to 1e-10, the adjusted R2 within
// 0.015 (about five times the spread of an estimate from 999 permutations on dune) and p
// within Monte Carlo error; beyond them (mite's Shrub, the last term, whose adjusted R2 is
// the full model's drawn twice) the number of steps within theirs.
TEST(batch_selection, cca_selects_as_vegan_ordiR2step_where_monte_carlo_allows) {
  const cells steps = csv_cells(read_file(fixture("selection_cca_steps.csv")));
  const cells full = csv_cells(read_file(fixture("selection_cca_full.csv")));
  const struct {
    const char* model;
    const char* y;
    const char* x;
    std::vector<std::string> more;
  } cca_cases[] = {
      {"dune", "dune.csv", "dune_env_select.csv", {}},
      {"dune_a1", "dune.csv", "dune_env_select.csv", {"--condition", "A1"}},
      {"mite", "mite.csv", "mite_env_full.csv", {}},
      {"mite_topo", "mite.csv", "mite_env_full.csv", {"--condition", "Topo"}},
      {"vare", "varespec.csv", "varechem.csv", {}},
  };
  const int n_perm = 999;
  for (const auto& c : cca_cases) {
    SCOPED_TRACE(c.model);
    std::vector<std::string> args = {"--y", fixture(c.y), "--x", fixture(c.x), "--method", "cca", "--cca-weights",
                                     "fixed", "--permutations", "999", "--select", "forward", "--out", "out"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    const batch_result r = run_batch(std::string("selection_cca_") + c.model, args, {});
    ASSERT_EQ(r.status, 0) << r.err;
    const cells ours = csv_cells(read_file(r.dir + "/out/selection.csv"));
    std::vector<std::string> vegan_full;
    for (const auto& row : full)
      if (row[0] == c.model) vegan_full = row;
    ASSERT_FALSE(vegan_full.empty());
    const std::size_t taken = ours.size() - 1;
    EXPECT_GE(taken, static_cast<std::size_t>(number(vegan_full[3])));
    EXPECT_LE(taken, static_cast<std::size_t>(number(vegan_full[4])));
    for (const auto& v : steps) {
      if (v[0] != c.model || v[8] != "TRUE") continue;
      const std::size_t k = static_cast<std::size_t>(number(v[1]));
      ASSERT_LE(k, taken) << v[2];
      const auto& o = ours[k];
      SCOPED_TRACE(v[2]);
      EXPECT_EQ(o[1], v[2]);
      EXPECT_EQ(o[2], v[5]);
      EXPECT_NEAR(number(o[3]), number(v[3]), 1e-10);
      EXPECT_NEAR(number(o[4]), number(v[4]), 0.015);
      EXPECT_NEAR(number(o[5]), number(v[6]), 1e-10 * number(v[6]));
      const double p = number(v[7]), se = std::sqrt(2 * p * (1 - p) / n_perm);
      EXPECT_NEAR(number(o[6]), p, 4 * se + 2.0 / n_perm);
    }
    const auto summary = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"));
    const auto& selection = summary["selection"];
    EXPECT_NEAR(selection["full_r_squared"].get<double>(), number(vegan_full[1]), 1e-10);
    EXPECT_NEAR(selection["full_adjusted_r_squared"].get<double>(), number(vegan_full[2]), 0.015);
    // One step: the analysis is the model of step 1, whose adjusted R2 was drawn from the
    // permutations of the seed (1) as the analysis' own is: the same bits.
    if (taken == 1) {
      EXPECT_EQ(summary["r_squared"]["adjusted"].get<double>(), number(ours[1][4]));
    }
  }
}

TEST(batch_selection, refuses_what_it_cannot_select) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } refused[] = {
      {{"--select", "backward", "--permutations", "99"}, "--select takes forward"},
      {{"--select", "forward"}, "--select forward needs --x and --permutations N"},
      {{"--select", "forward", "--permutations", "0"}, "--select forward needs --x and --permutations N"},
      {{"--select", "forward", "--permutations", "99", "--alpha", "0"}, "--alpha takes a number greater than 0"},
      {{"--select", "forward", "--permutations", "99", "--alpha", "1.5"}, "--alpha takes a number greater than 0"},
      {{"--select", "forward", "--permutations", "99", "--alpha", "0.05x"}, "--alpha takes a number greater than 0"},
      {{"--permutations", "99", "--alpha", "0.1"}, "--alpha applies only with --select forward"},
  };
  int k = 0;
  for (const auto& c : refused) {
    std::vector<std::string> args = {"--y", fixture("dune.csv"), "--x", fixture("dune_env_terms.csv"), "--out", "out"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.message);
    const batch_result r = run_batch("selection_refused_" + std::to_string(++k), args, {});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(folder_entries(r.dir + "/out").empty());
  }
}

TEST(batch_selection, alpha_and_seed_decide_and_the_bits_repeat_on_any_thread_count) {
  // --alpha 0.001 on the raw varespec: Al (p 0.003) is refused at the first step.
  const std::vector<std::string> base = {"--y", fixture("varespec.csv"), "--x", fixture("varechem.csv"),
                                         "--permutations", "999", "--select", "forward", "--out", "out"};
  std::vector<std::string> strict = base;
  strict.insert(strict.end(), {"--alpha", "0.001"});
  const batch_result s = run_batch("selection_alpha", strict, {});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(read_file(s.dir + "/out/selection.csv"), "step,term,df,R2,adjusted_R2,F,p,permutations,seed\n");
  EXPECT_NE(s.out.find("selection stopped: Al would have p = 0.003 > 0.001 (F = 5.6563)"), std::string::npos) << s.out;
  std::string first;
  for (const char* threads : {"1", "3"}) {
    std::vector<std::string> args = base;
    args.insert(args.end(), {"--threads", threads, "--seed", "7"});
    const batch_result r = run_batch(std::string("selection_threads_") + threads, args, {});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = read_file(r.dir + "/out/selection.csv") + without_seconds(read_file(r.dir + "/out/tests.csv"));
    if (first.empty()) first = text;
    else EXPECT_EQ(text, first);
  }
  EXPECT_NE(first.find(",999,7\n"), std::string::npos) << first;
  // A partial CCA, its adjusted R2 drawn from permutations too: the same bits.
  first.clear();
  for (const char* threads : {"1", "3"}) {
    const batch_result r = run_batch(std::string("selection_cca_threads_") + threads,
                                     {"--y", fixture("mite.csv"), "--x", fixture("mite_env_full.csv"), "--condition",
                                      "Topo", "--method", "cca", "--permutations", "199", "--select", "forward",
                                      "--threads", threads, "--seed", "7", "--out", "out"},
                                     {});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = read_file(r.dir + "/out/selection.csv") +
                             nlohmann::json::parse(read_file(r.dir + "/out/summary.json"))["r_squared"].dump();
    if (first.empty()) first = text;
    else EXPECT_EQ(text, first);
  }
}

TEST(batch_selection, a_run_without_it_needs_force_to_remove_an_old_selection_csv) {
  // With --out . the results go into the run's own folder, where the old selection.csv is placed
  // beforehand.
  const std::vector<std::string> args = {"--y", fixture("dune.csv"), "--x", fixture("dune_env_terms.csv"), "--out", "."};
  const batch_result kept = run_batch("selection_old_kept", args, {{"selection.csv", "old\n"}});
  EXPECT_EQ(kept.status, 2);
  EXPECT_NE(kept.err.find("selection.csv already exists"), std::string::npos) << kept.err;
  // The refused run must leave the old file with its content intact.
  EXPECT_EQ(read_file(kept.dir + "/selection.csv"), "old\n");
  std::vector<std::string> forced = args;
  forced.push_back("--force");
  const batch_result removed = run_batch("selection_old_removed", forced, {{"selection.csv", "old\n"}});
  ASSERT_EQ(removed.status, 0) << removed.err;
  EXPECT_NE(removed.out.find("removed the old selection.csv of another run"), std::string::npos) << removed.out;
  const std::vector<std::string> files = folder_entries(removed.dir);
  // Without --select this run has no selection.csv of its own to write, so the old one must be
  // gone, not replaced.
  EXPECT_EQ(std::find(files.begin(), files.end(), "selection.csv"), files.end());
}
