// canordo-batch against vegan on real data sets (tests/fixtures/vegan, made by its
// make_fixtures.R and make_table_fixtures.R): the same eigenvalues, the same scores
// once vegan's scaling constants are taken out or with --scores vegan (each axis up to
// its sign), the same biplot scores, centroids and R2, and the same variables left out
// of tables as R's write.csv writes them (factors, constant and collinear columns).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "batch/batch_support.h"
#include "support/test_support.h"

namespace {

using cells = std::vector<std::vector<std::string>>;

std::string fixture(const std::string& name) { return source_folder() + "/tests/fixtures/vegan/" + name; }

double number(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// Column `name` of a table by row name.
std::map<std::string, double> column(const cells& t, const std::string& name) {
  std::map<std::string, double> out;
  std::size_t k = 0;
  while (k < t[0].size() && t[0][k] != name) ++k;
  if (k == t[0].size()) {
    ADD_FAILURE() << "no column " << name;
    return out;
  }
  for (std::size_t i = 1; i < t.size(); ++i) out[t[i][0]] = number(t[i][k]);
  return out;
}

// ours = factor * theirs, up to one sign for the whole column, to a tolerance relative
// to the column's largest value.
void expect_same_axis(const std::map<std::string, double>& ours, const std::map<std::string, double>& theirs,
                      double factor, const std::string& what) {
  ASSERT_EQ(ours.size(), theirs.size()) << what;
  double largest = 0, dot = 0;
  for (const auto& [name, v] : theirs) {
    largest = std::max(largest, std::fabs(v * factor));
    dot += ours.at(name) * v;
  }
  const double sign = dot < 0 ? -1 : 1;
  for (const auto& [name, v] : theirs) {
    ASSERT_TRUE(ours.count(name)) << what << " " << name;
    EXPECT_NEAR(ours.at(name), sign * factor * v, 1e-9 * largest) << what << " " << name;
  }
}

struct constants {
  int n;
  double total, c;
};

constants constants_of(const std::string& model) {
  const cells t = csv_cells(read_file(fixture("constants.csv")));
  for (std::size_t i = 1; i < t.size(); ++i)
    if (t[i][0] == model) return {std::atoi(t[i][2].c_str()), number(t[i][3]), number(t[i][4])};
  ADD_FAILURE() << "no constants for " << model;
  return {0, 1, 1};
}

struct model_case {
  const char* prefix;  // the fixtures' model name
  const char* method;
  const char* y;
  const char* x;  // empty: PCA / CA
  const char* eigen;
  int scaling;
  bool vegan_scores;
};

void check_model(const model_case& c) {
  const std::string model = c.prefix;
  const std::string tag = model + " " + c.eigen + " scaling " + std::to_string(c.scaling) +
                          (c.vegan_scores ? " vegan scores" : "");
  std::vector<std::string> args = {"--y", fixture(c.y), "--method", c.method, "--eigen", c.eigen,
                                   "--scaling", std::to_string(c.scaling), "--out", "out", "-q"};
  if (c.vegan_scores) args.insert(args.end(), {"--scores", "vegan"});
  if (*c.x) args.insert(args.end(), {"--x", fixture(c.x)});
  const batch_result r = run_batch("vegan", args, {});
  ASSERT_EQ(r.status, 0) << tag << r.err;

  // vegan's scaling constants: canordo's scores are vegan's times these factors.
  const constants k = constants_of(model);
  const bool rda = std::string(c.method) == "rda" && !c.vegan_scores;
  const double n1 = k.n - 1;
  const double site_factor = !rda ? 1 : c.scaling == 1 ? k.c : std::sqrt(n1) / k.c;
  const double species_factor = !rda ? 1 : c.scaling == 1 ? 1 / k.c : k.c / std::sqrt(n1);

  // Every eigenvalue vegan reports, canonical then residual, and no other.
  const cells ours = csv_cells(read_file(r.dir + "/out/eigenvalues.csv"));
  const cells theirs = csv_cells(read_file(fixture(model + "_eigenvalues.csv")));
  ASSERT_EQ(ours.size(), theirs.size()) << tag;
  for (std::size_t i = 1; i < theirs.size(); ++i) {
    EXPECT_EQ(ours[i][1], theirs[i][2]) << tag;
    EXPECT_NEAR(number(ours[i][2]), number(theirs[i][3]), 1e-10 * number(theirs[1][3])) << tag << " " << ours[i][1];
  }
  const cells sites = csv_cells(read_file(r.dir + "/out/sites.csv"));
  const cells species = csv_cells(read_file(r.dir + "/out/species.csv"));
  const std::string s = "_s" + std::to_string(c.scaling) + ".csv";
  auto axes_of = [](const cells& t) { return std::vector<std::string>(t[0].begin() + 1, t[0].end()); };

  if (*c.x) {
    const cells wa = csv_cells(read_file(fixture(model + "_sites_wa" + s)));
    const cells lc = csv_cells(read_file(fixture(model + "_sites_lc" + s)));
    const cells sp = csv_cells(read_file(fixture(model + "_species" + s)));
    // The biplot scores follow the scaling in both modes, as vegan's.
    const cells bp = csv_cells(read_file(fixture(model + "_biplot" + s)));
    const cells ours_bp = csv_cells(read_file(r.dir + "/out/biplot.csv"));
    for (const std::string& axis : axes_of(wa)) {
      expect_same_axis(column(sites, "wa." + axis), column(wa, axis), site_factor, tag + " wa " + axis);
      expect_same_axis(column(sites, "lc." + axis), column(lc, axis), site_factor, tag + " lc " + axis);
      expect_same_axis(column(species, axis), column(sp, axis), species_factor, tag + " species " + axis);
      expect_same_axis(column(ours_bp, axis), column(bp, axis), 1, tag + " biplot " + axis);
    }
  }
  const cells rs = csv_cells(read_file(fixture(model + "_residual_sites" + s)));
  const cells rsp = csv_cells(read_file(fixture(model + "_residual_species" + s)));
  for (const std::string& axis : axes_of(rs)) {
    expect_same_axis(column(sites, axis), column(rs, axis), site_factor, tag + " residual sites " + axis);
    expect_same_axis(column(species, axis), column(rsp, axis), species_factor, tag + " residual species " + axis);
  }
}

TEST(batch_and_vegan, eigenvalues_scores_and_biplot_scores) {
  const model_case cases[] = {
      {"rda_vare", "rda", "varespec.csv", "varechem.csv", "householder", 1, false},
      {"rda_vare", "rda", "varespec.csv", "varechem.csv", "svd", 2, false},
      {"rda_vare", "rda", "varespec.csv", "varechem.csv", "svd", 1, true},
      {"rda_vare", "rda", "varespec.csv", "varechem.csv", "householder", 2, true},
      {"cca_vare", "cca", "varespec.csv", "varechem.csv", "svd", 1, false},
      {"cca_vare", "cca", "varespec.csv", "varechem.csv", "householder", 2, true},
      {"rda_mite", "rda", "mite.csv", "mite_env.csv", "svd", 1, false},
      {"rda_mite", "rda", "mite.csv", "mite_env.csv", "householder", 2, false},
      {"rda_mite", "rda", "mite.csv", "mite_env.csv", "householder", 1, true},
      {"cca_mite", "cca", "mite.csv", "mite_env.csv", "householder", 1, false},
      {"cca_mite", "cca", "mite.csv", "mite_env.csv", "svd", 2, false},
      {"pca_vare", "rda", "varespec.csv", "", "householder", 1, false},
      {"pca_vare", "rda", "varespec.csv", "", "svd", 2, false},
      {"pca_vare", "rda", "varespec.csv", "", "svd", 1, true},
      {"pca_vare", "rda", "varespec.csv", "", "householder", 2, true},
      {"ca_vare", "cca", "varespec.csv", "", "svd", 1, false},
      {"ca_vare", "cca", "varespec.csv", "", "householder", 2, false},
  };
  for (const model_case& c : cases) check_model(c);
}

// The tables as a vegan user exports them with write.csv (factors quoted, numbers not),
// run unchanged: eigenvalues to 1e-10, every score table with --scores vegan and the
// centroids to 1e-9, the variables left out those of vegan's alias(), and R2.
struct table_case {
  const char* model;  // the fixtures' name: rda_dune, ...
  const char* y;
  const char* x;
  const char* eigen;
  const char* condition = nullptr;  // --condition
};

// One kind of score of the fixture ("sites", "constraints", ...) as a table with a header.
cells kind_of(const cells& scores, const std::string& kind) {
  cells out;
  out.push_back(std::vector<std::string>(scores[0].begin() + 1, scores[0].end()));
  for (std::size_t i = 1; i < scores.size(); ++i)
    if (scores[i][0] == kind) out.push_back(std::vector<std::string>(scores[i].begin() + 1, scores[i].end()));
  return out;
}

// Table t with the header's columns prefixed (wa.RDA1, ...), for the site scores.
cells prefixed(cells t, const std::string& prefix) {
  for (std::size_t k = 1; k < t[0].size(); ++k) t[0][k] = prefix + t[0][k];
  return t;
}

void check_table_case(const table_case& c) {
  const std::string model = c.model;
  const std::string method = model.substr(0, 3);
  for (int scaling : {1, 2}) {
    const std::string tag = model + " " + c.eigen + " scaling " + std::to_string(scaling);
    SCOPED_TRACE(tag);
    std::vector<std::string> args = {"--y", fixture(c.y), "--x", fixture(c.x), "--method", method, "--eigen", c.eigen,
                                     "--scaling", std::to_string(scaling), "--scores", "vegan", "--out", "out"};
    if (c.condition) args.insert(args.end(), {"--condition", c.condition});
    const batch_result r = run_batch("vegan_tables", args, {});
    ASSERT_EQ(r.status, 0) << r.err;
    const cells ours = csv_cells(read_file(r.dir + "/out/eigenvalues.csv"));
    const cells theirs = csv_cells(read_file(fixture(model + "_eigenvalues.csv")));
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 1; i < theirs.size(); ++i) {
      EXPECT_EQ(ours[i][1], theirs[i][1]);
      EXPECT_NEAR(number(ours[i][2]), number(theirs[i][2]), 1e-10 * number(theirs[1][2])) << ours[i][1];
    }
    const cells scores = csv_cells(read_file(fixture(model + "_scores_s" + std::to_string(scaling) + ".csv")));
    const cells sites = csv_cells(read_file(r.dir + "/out/sites.csv"));
    const struct {
      const char* kind;
      std::string file;
      const char* prefix;
    } tables[] = {{"sites", "sites.csv", "wa."},  {"constraints", "sites.csv", "lc."},
                  {"species", "species.csv", ""}, {"biplot", "biplot.csv", ""},
                  {"centroids", "centroids.csv", ""}};
    for (const auto& t : tables) {
      const cells want = kind_of(scores, t.kind);
      if (want.size() == 1) continue;  // vegan has none (no factor)
      const cells got = prefixed(csv_cells(read_file(r.dir + "/out/" + t.file)), "");
      const cells theirs_prefixed = prefixed(want, t.prefix);
      for (std::size_t k = 1; k < want[0].size(); ++k) {
        const std::string axis = theirs_prefixed[0][k];
        expect_same_axis(column(got, axis), column(theirs_prefixed, axis), 1, std::string(t.kind) + " " + axis);
      }
    }
    // The variables left out are vegan's alias(), in its order, each named in a warning.
    const auto summary = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"));
    const cells aliased = csv_cells(read_file(fixture(model + "_aliased.csv")));
    std::vector<std::string> want, got;
    for (std::size_t i = 1; i < aliased.size(); ++i) want.push_back(aliased[i][0]);
    for (const auto& name : summary["left_out"]) got.push_back(name);
    EXPECT_EQ(got, want);
    for (const std::string& name : want) EXPECT_NE(r.err.find(name), std::string::npos) << name << r.err;
    const cells r2 = csv_cells(read_file(fixture(model + "_rsquared.csv")));
    EXPECT_NEAR(summary["r_squared"]["r_squared"].get<double>(), number(r2[1][0]), 1e-12);
    if (method == "rda") {
      EXPECT_NEAR(summary["r_squared"]["adjusted"].get<double>(), number(r2[1][1]), 1e-12);
    }
  }
}

TEST(batch_and_vegan, tables_as_write_csv_writes_them) {
  const table_case cases[] = {
      {"rda_dune", "dune.csv", "dune_env.csv", "householder"},
      {"cca_dune", "dune.csv", "dune_env.csv", "svd"},
      {"rda_mite_full", "mite.csv", "mite_env_full.csv", "svd"},
      {"cca_mite_full", "mite.csv", "mite_env_full.csv", "householder"},
      {"rda_BCI", "BCI.csv", "BCI_env.csv", "svd"},
      {"cca_BCI", "BCI.csv", "BCI_env.csv", "householder"},
      {"rda_varechem_np", "varespec.csv", "varechem_np.csv", "householder"},
      {"cca_varechem_np", "varespec.csv", "varechem_np.csv", "svd"},
      // Management as the covariable: Manure0 (Management NM's sites) has no centroid.
      {"rda_dune_cond", "dune.csv", "dune_env.csv", "householder", "Management"},
      {"cca_dune_cond", "dune.csv", "dune_env.csv", "svd", "Management"},
  };
  for (const table_case& c : cases) check_table_case(c);
}

// The adjusted R2 of CCA by permutations that move the row weights with the rows: within
// the permutations' error of R's refits of permuted tables (999 each), away from vegan's
// RsquareAdj, which holds the weights fixed; drawn from the tests' permutations when they
// run, and reproducible.
TEST(batch_and_vegan, cca_adjusted_r_squared_moves_the_weights_with_the_rows) {
  const cells want = csv_cells(read_file(fixture("cca_mite_full_adjusted_r2.csv")));
  const double moving = number(want[1][1]), fixed = number(want[1][2]);
  const std::vector<std::string> args = {"--y", fixture("mite.csv"), "--x", fixture("mite_env_full.csv"),
                                         "--method", "cca", "--out", "out", "-q"};
  const batch_result r = run_batch("vegan_r2", args, {});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto summary = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"));
  const double adjusted = summary["r_squared"]["adjusted"];
  EXPECT_NEAR(summary["r_squared"]["r_squared"].get<double>(), number(want[1][0]), 1e-12);
  EXPECT_NEAR(adjusted, moving, 0.005);
  EXPECT_GT(std::fabs(adjusted - fixed), 0.02);
  EXPECT_EQ(summary["r_squared"]["permutations"], 999);
  std::vector<std::string> tested = args;
  tested.insert(tested.end(), {"--permutations", "199", "--seed", "7"});
  const batch_result t = run_batch("vegan_r2_tests", tested, {});
  ASSERT_EQ(t.status, 0) << t.err;
  const auto s = nlohmann::json::parse(read_file(t.dir + "/out/summary.json"));
  EXPECT_EQ(s["r_squared"]["permutations"], 199);
  EXPECT_EQ(s["r_squared"]["seed"], 7);
  const batch_result again = run_batch("vegan_r2_again", tested, {});
  EXPECT_EQ(summary_without_seconds(read_file(again.dir + "/out/summary.json")),
            summary_without_seconds(read_file(t.dir + "/out/summary.json")));
}

// The factors and the warnings on the screen: dune.env's level codes, written by R in
// quotes, are factors; Manure4 is the dummy vegan leaves out (Manure's level 4 sites
// are a subset that the Management dummies and the other levels determine).
TEST(batch_and_vegan, dune_factors_are_named_with_their_levels) {
  const batch_result r = run_batch("vegan_dune", {"--y", fixture("dune.csv"), "--x", fixture("dune_env.csv"), "--out", "out"}, {});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("canordo-batch: columns read as factors (reference level first): Moisture (1, 2, 4, 5); "
                       "Management (BF, HF, NM, SF); Use (Hayfield, Haypastu, Pasture); Manure (0, 1, 2, 3, 4)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("RDA: R2 = 0.751348, adjusted R2 = 0.325088\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err,
            "canordo-batch: explanatory variables left out as constant or linear combinations of the ones before "
            "them: Manure4\n");
  const auto summary = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"));
  EXPECT_EQ(summary["counts"]["variables"], 13);
  EXPECT_EQ(summary["counts"]["variables_used"], 12);
  EXPECT_EQ(summary["factors"][2]["name"], "Use");
  EXPECT_EQ(summary["factors"][2]["reference"], "Hayfield");
  const cells bp = csv_cells(read_file(r.dir + "/out/biplot.csv"));
  std::vector<std::string> names;
  for (std::size_t i = 1; i < bp.size(); ++i) names.push_back(bp[i][0]);
  EXPECT_EQ(names, (std::vector<std::string>{"A1", "Moisture2", "Moisture4", "Moisture5", "ManagementHF",
                                             "ManagementNM", "ManagementSF", "UseHaypastu", "UsePasture", "Manure1",
                                             "Manure2", "Manure3"}));
}

}  // namespace
