// canordo-batch against vegan on two real data sets (tests/fixtures/vegan, made by
// its make_fixtures.R): the same eigenvalues, the same scores once vegan's scaling
// constants are taken out (each axis up to its sign), the same biplot correlations,
// and the collinear variable left out as vegan leaves it out.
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
};

void check_model(const model_case& c) {
  const std::string model = c.prefix;
  const std::string tag = model + " " + c.eigen + " scaling " + std::to_string(c.scaling);
  std::vector<std::string> args = {"--y", fixture(c.y), "--method", c.method, "--eigen", c.eigen,
                                   "--scaling", std::to_string(c.scaling), "--out", "out", "-q"};
  if (*c.x) args.insert(args.end(), {"--x", fixture(c.x)});
  const batch_result r = run_batch("vegan", args, {});
  ASSERT_EQ(r.status, 0) << tag << r.err;

  // vegan's scaling constants: canordo's scores are vegan's times these factors.
  const constants k = constants_of(model);
  const bool rda = std::string(c.method) == "rda";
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
    const cells bp = csv_cells(read_file(fixture(model + "_biplot_raw.csv")));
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
      {"rda_vare", "rda", "varespec.csv", "varechem.csv", "householder", 1},
      {"rda_vare", "rda", "varespec.csv", "varechem.csv", "svd", 2},
      {"cca_vare", "cca", "varespec.csv", "varechem.csv", "svd", 1},
      {"cca_vare", "cca", "varespec.csv", "varechem.csv", "householder", 2},
      {"rda_mite", "rda", "mite.csv", "mite_env.csv", "svd", 1},
      {"rda_mite", "rda", "mite.csv", "mite_env.csv", "householder", 2},
      {"cca_mite", "cca", "mite.csv", "mite_env.csv", "householder", 1},
      {"cca_mite", "cca", "mite.csv", "mite_env.csv", "svd", 2},
      {"pca_vare", "rda", "varespec.csv", "", "householder", 1},
      {"pca_vare", "rda", "varespec.csv", "", "svd", 2},
      {"ca_vare", "cca", "varespec.csv", "", "svd", 1},
      {"ca_vare", "cca", "varespec.csv", "", "householder", 2},
  };
  for (const model_case& c : cases) check_model(c);
}

// N + P added as a 15th variable: one of N, P and N + P is left out (vegan leaves out
// the last; which one goes depends on the pivoting, the analysis does not), with a
// message naming it, and the analysis is that without it.
TEST(batch_and_vegan, collinear_variable_left_out) {
  for (const char* method : {"rda", "cca"}) {
    const std::string model = std::string(method) + "_vare";
    const batch_result r = run_batch("vegan_np",
                                     {"--y", fixture("varespec.csv"), "--x", fixture("varechem_np.csv"),
                                      "--method", method, "--out", "out", "-q"},
                                     {});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto summary = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"));
    ASSERT_EQ(summary["left_out"].size(), 1u) << method;
    const std::string out = summary["left_out"][0];
    EXPECT_TRUE(out == "N" || out == "P" || out == "NplusP") << out;
    EXPECT_EQ(summary["counts"]["variables_used"], 14);
    EXPECT_EQ(r.err, "canordo-batch: explanatory variables left out as linear combinations of the others: " + out +
                         "\n");
    const cells ours = csv_cells(read_file(r.dir + "/out/eigenvalues.csv"));
    const cells theirs = csv_cells(read_file(fixture(model + "_np_eigenvalues.csv")));
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 1; i < theirs.size(); ++i)
      EXPECT_NEAR(number(ours[i][2]), number(theirs[i][3]), 1e-10 * number(theirs[1][3])) << method;
    const cells bp = csv_cells(read_file(r.dir + "/out/biplot.csv"));
    EXPECT_EQ(bp.size(), 15u);  // the header and the 14 variables kept
    for (const auto& row : bp) EXPECT_NE(row[0], out);
  }
}

}  // namespace
