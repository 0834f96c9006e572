// --condition: a partial analysis from the command line, vegan's Y ~ X + Condition(Z)
// (tests/fixtures/vegan, make_partial_fixtures.R): dune on Management and Moisture with A1
// as covariable, RDA and CCA. The constrained and residual eigenvalues, the total and the
// inertia of the covariables in eigenvalues.csv and summary.json.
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

double number(const std::string& s) { return std::strtod(s.c_str(), nullptr); }
std::string fixture(const std::string& name) { return source_folder() + "/tests/fixtures/vegan/" + name; }

}  // namespace

TEST(batch_partial, condition_equals_vegan_on_dune) {
  const cells inertia = csv_cells(read_file(fixture("partial_inertia.csv")));
  const cells eigen = csv_cells(read_file(fixture("partial_eigenvalues.csv")));
  for (const char* method : {"rda", "cca"}) {
    const std::string model = std::string(method) + "_dune";
    SCOPED_TRACE(model);
    double total = 0, conditional = 0;
    for (const auto& row : inertia)
      if (row[0] == model) total = number(row[1]), conditional = number(row[2]);
    ASSERT_GT(total, 0);
    std::map<std::string, std::vector<double>> vegan;  // canonical, residual
    for (const auto& row : eigen)
      if (row[0] == model) vegan[row[1]].push_back(number(row[3]));
    // A1 among the columns of X, taken as covariable; the factors stay the constraints.
    const batch_result r = run_batch("partial_" + model,
                                     {"--y", fixture("dune.csv"), "--x", fixture("dune_env_terms.csv"), "--condition",
                                      "A1", "--method", method, "--out", "out"},
                                     {});
    ASSERT_EQ(r.status, 0) << r.err;
    const cells e = csv_cells(read_file(r.dir + "/out/eigenvalues.csv"));
    std::map<std::string, std::vector<double>> ours;
    for (std::size_t i = 1; i < e.size(); ++i) ours[e[i][0]].push_back(number(e[i][2]));
    for (const char* analysis : {"canonical", "residual"}) {
      SCOPED_TRACE(analysis);
      const std::vector<double>& v = vegan[analysis];
      ASSERT_FALSE(v.empty());
      ASSERT_GE(ours[analysis].size(), std::min<std::size_t>(v.size(), 2));
      for (std::size_t k = 0; k < ours[analysis].size() && k < v.size(); ++k)
        EXPECT_NEAR(ours[analysis][k], v[k], 1e-10 * total) << k + 1;
    }
    EXPECT_EQ(ours["canonical"].size(), vegan["canonical"].size());  // Management and Moisture: 6
    const auto summary = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"));
    EXPECT_EQ(summary["conditions"], nlohmann::json::array({"A1"}));
    const std::string cond = std::string(method) == "rda" ? "conditional_variance" : "conditional_inertia";
    const std::string tot = std::string(method) == "rda" ? "total_variance" : "total_inertia";
    EXPECT_NEAR(summary[cond].get<double>(), conditional, 1e-10 * total);
    EXPECT_NEAR(summary[tot].get<double>(), total, 1e-10 * total);
    EXPECT_EQ(summary["variables"], nlohmann::json::array({"ManagementHF", "ManagementNM", "ManagementSF", "Moisture2",
                                                           "Moisture4", "Moisture5"}));
    EXPECT_FALSE(summary.contains("r_squared"));
  }
}
