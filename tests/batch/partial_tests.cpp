// --condition: a partial analysis from the command line, vegan's Y ~ X + Condition(Z)
// (tests/fixtures/vegan, make_partial_fixtures.R): dune on Management and Moisture with A1
// as covariable, and mite on SubsDens and WatrCont with the factor Topo, RDA and CCA. The
// constrained and residual eigenvalues, the total and the inertia of the covariables in
// eigenvalues.csv and summary.json; the overall test under the reduced model; R2 and the
// tests by term and by margin (make_partial_term_fixtures.R: mite with Shrub as a third
// term, mite_env_shrub.csv).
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

const struct partial_case {
  const char* data;
  const char* y;
  const char* x;
  const char* condition;
} cases[] = {{"dune", "dune.csv", "dune_env_terms.csv", "A1"}, {"mite", "mite.csv", "mite_env_topo.csv", "Topo"}};

TEST(batch_partial, condition_equals_vegan_on_dune_and_mite) {
  const cells inertia = csv_cells(read_file(fixture("partial_inertia.csv")));
  const cells eigen = csv_cells(read_file(fixture("partial_eigenvalues.csv")));
  for (const partial_case& pc : cases)
  for (const char* method : {"rda", "cca"}) {
    const std::string model = std::string(method) + "_" + pc.data;
    SCOPED_TRACE(model);
    double total = 0, conditional = 0;
    for (const auto& row : inertia)
      if (row[0] == model) total = number(row[1]), conditional = number(row[2]);
    ASSERT_GT(total, 0);
    std::map<std::string, std::vector<double>> vegan;  // canonical, residual
    for (const auto& row : eigen)
      if (row[0] == model) vegan[row[1]].push_back(number(row[3]));
    // A column of X taken as covariable; the others stay the constraints.
    const batch_result r = run_batch("partial_" + model,
                                     {"--y", fixture(pc.y), "--x", fixture(pc.x), "--condition", pc.condition,
                                      "--method", method, "--out", "out"},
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
    EXPECT_EQ(ours["canonical"].size(), vegan["canonical"].size());
    const auto summary = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"));
    EXPECT_EQ(summary["conditions"],
              nlohmann::json::array({std::string(pc.data) == "dune" ? "A1" : "TopoHummock"}));
    const std::string cond = std::string(method) == "rda" ? "conditional_variance" : "conditional_inertia";
    const std::string tot = std::string(method) == "rda" ? "total_variance" : "total_inertia";
    EXPECT_NEAR(summary[cond].get<double>(), conditional, 1e-10 * total);
    EXPECT_NEAR(summary[tot].get<double>(), total, 1e-10 * total);
    if (std::string(pc.data) == "dune")
      EXPECT_EQ(summary["variables"], nlohmann::json::array({"ManagementHF", "ManagementNM", "ManagementSF",
                                                             "Moisture2", "Moisture4", "Moisture5"}));
    else
      EXPECT_EQ(summary["variables"], nlohmann::json::array({"SubsDens", "WatrCont"}));
    EXPECT_TRUE(summary.contains("r_squared"));
  }
}

// The overall test of a partial analysis permutes the residuals of Y on the covariables:
// F, its degrees of freedom (n - q - c - 1 for the residual) and inertias equal vegan's
// anova(), p within Monte Carlo error (CCA in vegan 2.6-4's form, --cca-weights fixed;
// the default form has the same F).
TEST(batch_partial, overall_test_under_the_reduced_model_equals_vegan) {
  const cells fix = csv_cells(read_file(fixture("partial_tests.csv")));
  for (const partial_case& pc : cases)
  for (const char* method : {"rda", "cca"}) {
    const std::string model = std::string(method) + "_" + pc.data;
    SCOPED_TRACE(model);
    std::vector<std::string> vegan, residual;
    for (const auto& row : fix)
      if (row[0] == model) (row[1] == "Residual" ? residual : vegan) = row;
    ASSERT_FALSE(vegan.empty());
    ASSERT_FALSE(residual.empty());
    std::vector<std::string> lines;
    for (const char* weights : {"fixed", "moving"}) {
      const batch_result r = run_batch("partial_test_" + model + weights,
                                       {"--y", fixture(pc.y), "--x", fixture(pc.x), "--condition", pc.condition,
                                        "--method", method, "--permutations", "999", "--cca-weights", weights,
                                        "--out", "out"},
                                       {});
      ASSERT_EQ(r.status, 0) << r.err;
      const cells t = csv_cells(read_file(r.dir + "/out/tests.csv"));
      ASSERT_EQ(t.size(), 3u);  // the overall test, then the first axis as in a plain analysis
      EXPECT_EQ(t[2][0], "first");
      const auto& row = t[1];
      lines.push_back(row[6]);
      EXPECT_EQ(row[0], "overall");
      EXPECT_EQ(row[2], vegan[2]);
      EXPECT_EQ(row[3], residual[2]);
      const double inertia = number(vegan[3]), resid = number(residual[3]), f = number(vegan[4]);
      EXPECT_NEAR(number(row[4]), inertia, 1e-10 * inertia);
      EXPECT_NEAR(number(row[5]), resid, 1e-10 * resid);
      EXPECT_NEAR(number(row[6]), f, 1e-10 * f);
      const double p = number(vegan[5]), ours = number(row[9]);
      const double pm = (p + ours) / 2;
      if (std::string(weights) == "fixed" || std::string(method) == "rda") {
        EXPECT_NEAR(ours, p, 4 * std::sqrt(2 * pm * (1 - pm) / 999) + 2.0 / 1000);
      }
      EXPECT_NE(r.out.find("overall test: F = "), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("first axis " + std::string(method == std::string("rda") ? "RDA1" : "CCA1") + ": F = "),
                std::string::npos)
          << r.out;
    }
    EXPECT_EQ(lines[0], lines[1]);
  }
}

// The same bits for any number of threads, in both CCA forms, the tests by margin too.
TEST(batch_partial, test_same_file_for_any_thread_count) {
  for (const char* weights : {"moving", "fixed"}) {
    auto tests_of = [&](const char* threads) {
      const batch_result r = run_batch(std::string("partial_threads_") + weights + threads,
                                       {"--y", fixture("mite.csv"), "--x", fixture("mite_env_shrub.csv"), "--condition",
                                        "Topo", "--method", "cca", "--permutations", "199", "--cca-weights", weights,
                                        "--by", "margin", "--threads", threads, "--out", "out", "-q"},
                                       {});
      EXPECT_EQ(r.status, 0) << r.err;
      return without_seconds(read_file(r.dir + "/out/tests.csv"));
    };
    const std::string one = tests_of("1");
    ASSERT_NE(one, "");
    EXPECT_EQ(tests_of("4"), one) << weights;
  }
}

// --z Z.csv: the covariables from their own table, rows matched by name (here in the
// reverse order): the same analysis and test as --condition on the same column. A
// variable of X that is also a covariable is left out, saying so.
TEST(batch_partial, z_table_is_the_same_as_condition) {
  const cells env = csv_cells(read_file(fixture("dune_env_terms.csv")));
  std::string z = "\"\",\"A1\"\n";
  for (std::size_t i = env.size() - 1; i >= 1; --i) z += "\"" + env[i][0] + "\"," + env[i][3] + "\n";
  for (const char* method : {"rda", "cca"})
  for (const std::string by : {"", "axis"}) {  // the default tests, and those by axis
    SCOPED_TRACE(std::string(method) + " " + by);
    const std::vector<std::string> tests =
        by == "axis" ? std::vector<std::string>{"--by", "axis"} : std::vector<std::string>{};
    std::vector<std::string> with_c = {"--y", fixture("dune.csv"), "--x", fixture("dune_env_terms.csv"), "--condition",
                                       "A1", "--method", method, "--permutations", "99", "--out", "out", "-q"};
    std::vector<std::string> with_z = {"--y", fixture("dune.csv"), "--x", fixture("dune_env_terms.csv"), "--z", "z.csv",
                                       "--method", method, "--permutations", "99", "--out", "out", "-q"};
    with_c.insert(with_c.end(), tests.begin(), tests.end());
    with_z.insert(with_z.end(), tests.begin(), tests.end());
    const batch_result c = run_batch(std::string("partial_condition_") + method + by, with_c, {});
    ASSERT_EQ(c.status, 0) << c.err;
    const batch_result r = run_batch(std::string("partial_z_") + method + by, with_z, {{"z.csv", z}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("A1"), std::string::npos) << r.err;  // left out of X
    for (const char* file : {"eigenvalues.csv", "sites.csv", "species.csv", "tests.csv"})
      EXPECT_EQ(without_seconds(read_file(r.dir + "/out/" + file)), without_seconds(read_file(c.dir + "/out/" + file)))
          << file;
    const auto summary = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"));
    EXPECT_EQ(summary["conditions"], nlohmann::json::array({"A1"}));
  }
  // A constant covariable is left out, saying so: the analysis is then the whole one.
  std::string constant = "\"\",\"k\"\n";
  for (std::size_t i = 1; i < env.size(); ++i) constant += "\"" + env[i][0] + "\",1\n";
  const batch_result k = run_batch("partial_z_constant", {"--y", fixture("dune.csv"), "--z", "z.csv", "--out", "out"},
                                   {{"z.csv", constant}});
  ASSERT_EQ(k.status, 0) << k.err;
  EXPECT_NE(k.err.find("covariables left out as constant or linear combinations of the ones before them: k"),
            std::string::npos)
      << k.err;
  // A site of Y that Z lacks is refused, naming it.
  const batch_result missing = run_batch("partial_z_missing",
                                         {"--y", fixture("dune.csv"), "--z", "z.csv", "--out", "out"},
                                         {{"z.csv", "\"\",\"A1\"\n\"1\",2.8\n"}});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("z.csv"), std::string::npos) << missing.err;
}

// A factor of number codes alone in Z (R's write.csv quotes each code, and nothing else in
// the file shows that it quotes text) is read as numbers, saying so; --factor reads it as a
// factor, listed with X's, and the analysis is then that of --condition on the same column
// (the centroids of X's levels included).
TEST(batch_partial, factor_of_quoted_codes_in_z_with_factor) {
  const cells env = csv_cells(read_file(fixture("dune_env_terms.csv")));  // Management, Moisture, A1
  std::string x = "\"\",\"Management\",\"A1\"\n", z = "\"\",\"Moisture\"\n", all = "\"\",\"Moisture\",\"Management\",\"A1\"\n";
  for (std::size_t i = 1; i < env.size(); ++i) {
    const std::string site = "\"" + env[i][0] + "\"", management = "\"" + env[i][1] + "\"", moisture = "\"" + env[i][2] + "\"";
    x += site + "," + management + "," + env[i][3] + "\n";
    z += site + "," + moisture + "\n";
    all += site + "," + moisture + "," + management + "," + env[i][3] + "\n";
  }
  const std::map<std::string, std::string> files = {{"x.csv", x}, {"z.csv", z}, {"all.csv", all}};
  auto run = [&](const char* tag, std::vector<std::string> args) {
    args.insert(args.begin(), {"--y", fixture("dune.csv")});
    args.insert(args.end(), {"--method", "cca", "--out", "out"});
    return run_batch(tag, args, files);
  };
  const batch_result plain = run("partial_z_codes", {"--x", "x.csv", "--z", "z.csv"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.err.find("canordo-batch: z.csv: columns whose every value is a quoted number, read as numbers "
                           "(--factor NAME reads one as a factor): Moisture\n"),
            std::string::npos)
      << plain.err;
  const batch_result factor = run("partial_z_factor", {"--x", "x.csv", "--z", "z.csv", "--factor", "Moisture"});
  ASSERT_EQ(factor.status, 0) << factor.err;
  EXPECT_EQ(factor.err.find("quoted number"), std::string::npos) << factor.err;
  EXPECT_NE(factor.out.find("columns read as factors (reference level first): Management (BF, HF, NM, SF); "
                            "Moisture (1, 2, 4, 5)\n"),
            std::string::npos)
      << factor.out;
  const batch_result condition = run("partial_z_as_condition", {"--x", "all.csv", "--condition", "Moisture"});
  ASSERT_EQ(condition.status, 0) << condition.err;
  for (const char* file : {"eigenvalues.csv", "sites.csv", "species.csv", "biplot.csv", "centroids.csv"})
    EXPECT_EQ(read_file(factor.dir + "/out/" + file), read_file(condition.dir + "/out/" + file)) << file;
  EXPECT_NE(read_file(plain.dir + "/out/eigenvalues.csv"), read_file(factor.dir + "/out/eigenvalues.csv"));
  // A name of neither table is refused, naming both.
  const batch_result neither = run("partial_z_neither", {"--x", "x.csv", "--z", "z.csv", "--factor", "Nope"});
  EXPECT_EQ(neither.status, 2);
  EXPECT_NE(neither.err.find("x.csv, z.csv: --factor or --numeric names \"Nope\", which is no column"),
            std::string::npos)
      << neither.err;
}

// The scores of a partial analysis are vegan's (each axis up to its sign, the same for the
// sites, the constraints and the species of the axis): dune with Condition(A1), scalings 1
// and 2, the first two constrained and residual axes; RDA with --scores vegan.
TEST(batch_partial, scores_equal_vegan_up_to_the_sign_of_each_axis) {
  const cells fix = csv_cells(read_file(fixture("partial_scores.csv")));
  for (const char* method : {"rda", "cca"}) {
    for (const char* scaling : {"1", "2"}) {
      SCOPED_TRACE(std::string(method) + " scaling " + scaling);
      std::vector<std::string> args = {"--y", fixture("dune.csv"), "--x", fixture("dune_env_terms.csv"), "--condition",
                                       "A1", "--method", method, "--scaling", scaling, "--out", "out", "-q"};
      if (std::string(method) == "rda") args.insert(args.end(), {"--scores", "vegan"});
      const batch_result r = run_batch(std::string("partial_scores_") + method + scaling, args, {});
      ASSERT_EQ(r.status, 0) << r.err;
      // Our tables by (file, row name, column name).
      std::map<std::string, std::map<std::string, double>> ours;
      for (const char* file : {"sites.csv", "species.csv"}) {
        const cells t = csv_cells(read_file(r.dir + "/out/" + file));
        for (std::size_t i = 1; i < t.size(); ++i)
          for (std::size_t j = 1; j < t[i].size(); ++j) ours[std::string(file) + " " + t[i][0]][t[0][j]] = number(t[i][j]);
      }
      std::map<std::string, double> sign;  // by axis, from the first species
      std::size_t compared = 0;
      for (std::size_t i = 1; i < fix.size(); ++i) {
        const auto& row = fix[i];
        if (row[0] != std::string(method) + "_dune" || row[1] != scaling) continue;
        const std::string& display = row[2];
        const std::string& axis = row[4];
        const bool canonical = axis.rfind(std::string(method) == "rda" ? "RDA" : "CCA", 0) == 0;
        const std::string file = display == "species" ? "species.csv " : "sites.csv ";
        const std::string column = display == "species" || !canonical ? axis : (display == "sites" ? "wa." : "lc.") + axis;
        ASSERT_TRUE(ours.count(file + row[3])) << row[3];
        ASSERT_TRUE(ours[file + row[3]].count(column)) << column;
        const double v = number(row[5]), o = ours[file + row[3]][column];
        if (!sign.count(axis)) sign[axis] = (o < 0) == (v < 0) ? 1.0 : -1.0;
        EXPECT_NEAR(o * sign[axis], v, 1e-8 * (1 + std::fabs(v))) << display << " " << row[3] << " " << axis;
        ++compared;
      }
      EXPECT_EQ(compared, 240u);
    }
  }
}

const partial_case term_cases[] = {{"dune", "dune.csv", "dune_env_terms.csv", "A1"},
                                   {"mite", "mite.csv", "mite_env_shrub.csv", "Topo"}};

// R2 of a partial analysis as vegan's RsquareAdj: the constrained inertia over the total,
// to 1e-10; RDA's adjusted R2 (that of X and Z less that of Z, Ezekiel's) to 1e-10; CCA's,
// in vegan's form (--cca-weights fixed), within the error of 9999 permutations of the
// mean of vegan's over 5 x 9999. On the screen and in summary.json.
TEST(batch_partial, r_squared_equals_vegan) {
  const cells fix = csv_cells(read_file(fixture("partial_rsquared.csv")));
  for (const partial_case& pc : term_cases)
    for (const char* method : {"rda", "cca"}) {
      const std::string model = std::string(method) + "_" + pc.data;
      SCOPED_TRACE(model);
      std::vector<std::string> vegan;
      for (const auto& row : fix)
        if (row[0] == model) vegan = row;
      ASSERT_FALSE(vegan.empty());
      std::vector<std::string> args = {"--y", fixture(pc.y), "--x", fixture(pc.x), "--condition", pc.condition,
                                       "--method", method, "--out", "out"};
      if (std::string(method) == "cca") args.insert(args.end(), {"--cca-weights", "fixed", "--permutations", "9999"});
      const batch_result r = run_batch("partial_r2_" + model, args, {});
      ASSERT_EQ(r.status, 0) << r.err;
      const auto r2 = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"))["r_squared"];
      const double adjusted = r2["adjusted"].get<double>();
      EXPECT_NEAR(r2["r_squared"].get<double>(), number(vegan[1]), 1e-10);
      if (std::string(method) == "rda") {
        EXPECT_NEAR(adjusted, number(vegan[2]), 1e-10);
        EXPECT_EQ(r2["adjustment"], "ezekiel");
      } else {
        EXPECT_NEAR(adjusted, number(vegan[2]), 0.003);
        EXPECT_EQ(r2["permutations"], 9999);
      }
      char line[64];
      std::snprintf(line, sizeof line, ": R2 = %.6g, adjusted R2 = %.6g", number(vegan[1]), adjusted);
      EXPECT_NE(r.out.find(std::string(method == std::string("rda") ? "RDA" : "CCA") + line), std::string::npos)
          << r.out;
    }
}

// CCA's adjusted R2 of a partial analysis in the default form is that of the run with X
// and Z as constraints less that of the run with Z alone, the same permutations for both
// (the tests' when they run, here 499 of seed 3).
TEST(batch_partial, cca_adjusted_r_squared_is_the_difference_of_two_runs) {
  auto adjusted = [](const std::string& tag, const std::vector<std::string>& more) {
    std::vector<std::string> args = {"--y", fixture("dune.csv"), "--method", "cca", "--permutations", "499",
                                     "--seed", "3", "--out", "out", "-q"};
    args.insert(args.end(), more.begin(), more.end());
    const batch_result r = run_batch("partial_r2_difference_" + tag, args, {});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto r2 = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"))["r_squared"];
    EXPECT_EQ(r2["permutations"], 499);
    return r2["adjusted"].get<double>();
  };
  const double partial = adjusted("partial", {"--x", fixture("dune_env_terms.csv"), "--condition", "A1"});
  const double both = adjusted("both", {"--x", fixture("dune_env_terms.csv")});
  const double alone = adjusted("alone", {"--x", fixture("partial_dune_z.csv")});
  EXPECT_NEAR(partial, both - alone, 1e-12);
  EXPECT_GT(alone, 0.01);
}

// --by term and --by margin with covariables: vegan's anova(by = "terms") and
// by = "margin" of Y ~ X + Condition(Z), which permute the residuals of Y on Z alone for
// every term. F, inertias and degrees of freedom to 1e-10 (both CCA forms), p within
// Monte Carlo error of vegan's at 9999 permutations (CCA in vegan's form). After the
// overall test, one row per term, one line per term on the screen.
TEST(batch_partial, tests_by_term_and_by_margin_equal_vegan) {
  const cells fix = csv_cells(read_file(fixture("partial_term_tests.csv")));
  for (const partial_case& pc : term_cases)
    for (const char* method : {"rda", "cca"})
      for (const char* by : {"term", "margin"}) {
        const std::string model = std::string(method) + "_" + pc.data;
        SCOPED_TRACE(model + " " + by);
        std::vector<std::vector<std::string>> vegan;
        std::vector<std::string> residual;
        vegan_anova_rows(fix, model, std::string(by) == "term" ? "terms" : "margin", vegan, residual);
        ASSERT_FALSE(vegan.empty());
        ASSERT_FALSE(residual.empty());
        std::vector<std::vector<std::string>> f;  // the F column of each form
        for (const char* weights : {"fixed", "moving"}) {
          const batch_result r = run_batch("partial_terms_" + model + by + weights,
                                           {"--y", fixture(pc.y), "--x", fixture(pc.x), "--condition", pc.condition,
                                            "--method", method, "--permutations", "9999", "--seed", "11", "--by", by,
                                            "--cca-weights", weights, "--out", "out"},
                                           {});
          ASSERT_EQ(r.status, 0) << r.err;
          const cells t = csv_cells(read_file(r.dir + "/out/tests.csv"));
          ASSERT_EQ(t.size(), vegan.size() + 2);
          EXPECT_EQ(t[1][0], "overall");
          f.emplace_back();
          for (std::size_t i = 0; i < vegan.size(); ++i) {
            const auto& row = t[i + 2];
            const auto& v = vegan[i];
            SCOPED_TRACE(v[2]);
            f.back().push_back(row[6]);
            expect_term_row(row, by, v, residual);
            if (std::string(weights) == "fixed" || std::string(method) == "rda") {
              const double p = number(v[6]), ours = number(row[9]), pm = (p + ours) / 2;
              EXPECT_NEAR(ours, p, 4 * std::sqrt(2 * pm * (1 - pm) / 9999) + 2.0 / 10000);
            }
            EXPECT_NE(r.out.find("\nterm " + v[2] + " (after "), std::string::npos) << r.out;
          }
          const auto summary = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"));
          ASSERT_EQ(summary["tests"].size(), t.size() - 1);
          EXPECT_EQ(summary["tests"].back()["term"], vegan.back()[2]);
          EXPECT_EQ(summary["tests"].back()["test"], by);
        }
        EXPECT_EQ(f[0], f[1]);
      }
}

// A partial analysis with a single term: its test by term and by margin is the overall
// test, the same F and p from the same permutations, in both CCA forms.
TEST(batch_partial, single_term_test_is_the_overall_test) {
  for (const char* method : {"rda", "cca"})
    for (const char* weights : {"fixed", "moving"})
      for (const char* by : {"term", "margin"}) {
        SCOPED_TRACE(std::string(method) + " " + weights + " " + by);
        const batch_result r = run_batch(std::string("partial_single_") + method + weights + by,
                                         {"--y", fixture("dune.csv"), "--x", fixture("dune_env_terms.csv"),
                                          "--condition", "A1,Moisture", "--method", method, "--permutations", "499",
                                          "--by", by, "--cca-weights", weights, "--out", "out", "-q"},
                                         {});
        ASSERT_EQ(r.status, 0) << r.err;
        const cells t = csv_cells(read_file(r.dir + "/out/tests.csv"));
        ASSERT_EQ(t.size(), 3u);
        EXPECT_EQ(t[2][11], "Management");
        for (std::size_t k : {2, 3, 5, 8, 9}) EXPECT_EQ(t[2][k], t[1][k]) << t[0][k];
        for (std::size_t k : {4, 6}) EXPECT_NEAR(number(t[2][k]), number(t[1][k]), 1e-12 * number(t[1][k])) << t[0][k];
      }
}

// The first-axis test and the tests by axis of a partial analysis as vegan's anova(first =
// TRUE) and anova(by = "axis") (make_partial_axis_fixtures.R): axis k permutes the
// residuals of Y on Z and on the scores of axes 1..k-1. Without --by, the overall test and
// the first axis as in a plain analysis; with --by axis, the overall test and every axis.
// lambda, the residual and F to 1e-10, p within Monte Carlo error (RDA, and CCA in vegan
// 2.6-4's form); the default CCA form has the same observed F.
TEST(batch_partial, tests_by_axis_and_of_the_first_axis_equal_vegan) {
  const cells fix = csv_cells(read_file(fixture("partial_axis_tests.csv")));
  for (const partial_case& pc : term_cases)
    for (const char* method : {"rda", "cca"})
      for (const std::string by : {"axis", "first"}) {
        const std::string model = std::string(method) + "_" + pc.data;
        SCOPED_TRACE(model + " " + by);
        std::vector<std::vector<std::string>> vegan;
        std::vector<std::string> residual;
        vegan_anova_rows(fix, model, by, vegan, residual);
        ASSERT_FALSE(vegan.empty());
        ASSERT_FALSE(residual.empty());
        std::vector<std::vector<std::string>> f;  // the F column of each form
        for (const char* weights : {"fixed", "moving"}) {
          std::vector<std::string> args = {"--y", fixture(pc.y), "--x", fixture(pc.x), "--condition", pc.condition,
                                            "--method", method, "--permutations", "9999", "--seed", "5",
                                            "--cca-weights", weights, "--out", "out"};
          if (by == "axis") args.insert(args.end(), {"--by", "axis"});
          const batch_result r = run_batch("partial_axes_" + model + by + weights, args, {});
          ASSERT_EQ(r.status, 0) << r.err;
          const cells t = csv_cells(read_file(r.dir + "/out/tests.csv"));
          ASSERT_EQ(t.size(), vegan.size() + 2);
          EXPECT_EQ(t[1][0], "overall");
          f.emplace_back();
          for (std::size_t i = 0; i < vegan.size(); ++i) {
            const auto& row = t[i + 2];
            const auto& v = vegan[i];
            SCOPED_TRACE(v[2]);
            f.back().push_back(row[6]);
            EXPECT_EQ(row[0], by);
            EXPECT_EQ(row[1], v[2]);
            EXPECT_EQ(row[2], "1");
            EXPECT_EQ(row[3], residual[3]);
            const double lambda = number(v[4]), resid = number(residual[4]), fv = number(v[5]);
            EXPECT_NEAR(number(row[4]), lambda, 1e-10 * lambda);
            EXPECT_NEAR(number(row[5]), resid, 1e-10 * resid);
            EXPECT_NEAR(number(row[6]), fv, 1e-10 * fv);
            if (std::string(weights) == "fixed" || std::string(method) == "rda") {
              const double p = number(v[6]), ours = number(row[9]), pm = (p + ours) / 2;
              EXPECT_NEAR(ours, p, 4 * std::sqrt(2 * pm * (1 - pm) / 9999) + 2.0 / 10000);
            }
            const std::string line = by == "axis" ? "\naxis " + v[2] + " (forward test): F = " : "\nfirst axis " + v[2] + ": F = ";
            EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
          }
          const auto summary = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"));
          ASSERT_EQ(summary["tests"].size(), t.size() - 1);
          EXPECT_EQ(summary["tests"].back()["axis"], vegan.back()[2]);
        }
        EXPECT_EQ(f[0], f[1]);
      }
}

// The tests by axis of a partial analysis: the same bits for any number of threads, in
// both CCA forms.
TEST(batch_partial, axis_tests_same_file_for_any_thread_count) {
  for (const char* method : {"rda", "cca"})
    for (const char* weights : {"moving", "fixed"}) {
      auto tests_of = [&](const char* threads) {
        const batch_result r = run_batch(std::string("partial_axis_threads_") + method + weights + threads,
                                         {"--y", fixture("mite.csv"), "--x", fixture("mite_env_shrub.csv"),
                                          "--condition", "Topo", "--method", method, "--permutations", "199",
                                          "--cca-weights", weights, "--by", "axis", "--threads", threads, "--out",
                                          "out", "-q"},
                                         {});
        EXPECT_EQ(r.status, 0) << r.err;
        return without_seconds(read_file(r.dir + "/out/tests.csv"));
      };
      const std::string one = tests_of("1");
      ASSERT_EQ(csv_cells(one).size(), 6u) << one;  // header, overall, 4 axes
      EXPECT_EQ(tests_of("3"), one) << method << " " << weights;
    }
}
