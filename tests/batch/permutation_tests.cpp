// The permutation tests from the command line: tests.csv and summary.json hold the
// engine's figures (vegan's F on varespec/varechem and mite, p within the Monte Carlo
// error), the same bytes for a seed whatever the threads, an interrupt writes nothing,
// and the progress bar only shows on a terminal after a second.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "analysis/ordinate.h"
#include "analysis/permtest.h"
#include "batch/batch_support.h"
#include "input/csv.h"
#include "batch/progress.h"
#include "support/test_support.h"

namespace {

using cells = std::vector<std::vector<std::string>>;

double number(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

std::string fixture(const std::string& name) { return source_folder() + "/tests/fixtures/vegan/" + name; }
std::string example(const std::string& name) { return source_folder() + "/examples/" + name; }

const std::vector<std::string> header = {"test", "axis", "df", "df_residual", "inertia", "residual_inertia",
                                         "F", "permutations", "greater_equal", "p", "seed", "term",
                                         "seconds"};

// The p of 999 permutations against vegan's: each a binomial proportion with standard error
// sqrt(p (1 - p) / 999), their difference sqrt(2 p (1 - p) / 999); four of those, plus 2 / 1000
// for the granularity of the counts (0.001 beside 0.003).
double p_tolerance(double p1, double p2) {
  const double p = (p1 + p2) / 2;
  return 4 * std::sqrt(2 * p * (1 - p) / 999) + 2.0 / 1000;
}

// Every number of tests.csv is in summary.json's "tests", read back to the same double.
void expect_summary_holds(const cells& csv, const nlohmann::json& summary, const std::string& what) {
  const auto& tests = summary["tests"];
  ASSERT_EQ(tests.size() + 1, csv.size()) << what;
  for (std::size_t i = 0; i < tests.size(); ++i) {
    const auto& t = tests[i];
    const auto& row = csv[i + 1];
    EXPECT_EQ(t["test"], row[0]) << what;
    EXPECT_EQ(t["axis"].is_null() ? "" : t["axis"].get<std::string>(), row[1]) << what;
    for (std::size_t k = 2; k < 11; ++k)
      EXPECT_EQ(t[header[k]].get<double>(), number(row[k])) << what << " " << header[k];
    EXPECT_EQ(t["term"].is_null() ? "" : t["term"].get<std::string>(), row[11]) << what;
    EXPECT_EQ(t["seconds"].get<double>(), number(row[12])) << what;
    EXPECT_GE(number(row[12]), 0) << what;
  }
}

TEST(batch_permutations, equal_vegan_on_varespec_and_mite) {
  struct vegan_row {
    std::string test, term;
    int df;
    double inertia, f, p;
  };
  std::map<std::string, std::vector<vegan_row>> vegan;  // by model, Residual rows apart
  std::map<std::string, vegan_row> residual;
  const cells fix = csv_cells(read_file(fixture("permutation_tests.csv")));
  for (std::size_t i = 1; i < fix.size(); ++i) {
    const auto& c = fix[i];
    const vegan_row row{c[1], c[2], std::atoi(c[3].c_str()), number(c[4]), number(c[5]), number(c[6])};
    // The first-axis test is the forward test of axis 1 here, written once.
    if (c[2] == "Residual") residual[c[0]] = row;
    else if (c[1] != "first") vegan[c[0]].push_back(row);
  }
  const struct {
    const char* model;
    const char* method;
    const char* y;
    const char* x;
  } models[] = {{"rda_vare", "rda", "varespec.csv", "varechem.csv"},
                {"cca_vare", "cca", "varespec.csv", "varechem.csv"},
                {"rda_mite", "rda", "mite.csv", "mite_env.csv"},
                {"cca_mite", "cca", "mite.csv", "mite_env.csv"}};
  for (const auto& m : models) {
    SCOPED_TRACE(m.model);
    const batch_result r = run_batch(std::string("perm_vegan_") + m.model,
                                     {"--y", fixture(m.y), "--x", fixture(m.x), "--method", m.method,
                                      "--permutations", "999", "--by", "axis", "--out", "out"},
                                     {});
    ASSERT_EQ(r.status, 0) << r.err;
    const cells t = csv_cells(read_file(r.dir + "/out/tests.csv"));
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0], header);
    const std::vector<vegan_row>& v = vegan[m.model];
    ASSERT_EQ(t.size(), v.size() + 1);
    for (std::size_t i = 0; i < v.size(); ++i) {
      const auto& row = t[i + 1];
      SCOPED_TRACE(row[0] + " " + row[1]);
      EXPECT_EQ(row[0], v[i].test);
      EXPECT_EQ(row[1], v[i].test == "overall" ? "" : v[i].term);
      EXPECT_EQ(std::atoi(row[2].c_str()), v[i].df);
      EXPECT_EQ(std::atoi(row[3].c_str()), residual[m.model].df);
      EXPECT_NEAR(number(row[4]), v[i].inertia, 1e-10 * v[i].inertia);
      EXPECT_NEAR(number(row[5]), residual[m.model].inertia, 1e-10 * residual[m.model].inertia);
      EXPECT_NEAR(number(row[6]), v[i].f, 1e-10 * v[i].f);
      EXPECT_EQ(row[7], "999");
      EXPECT_EQ(number(row[9]), (1 + number(row[8])) / 1000);
      EXPECT_NEAR(number(row[9]), v[i].p, p_tolerance(number(row[9]), v[i].p));
      EXPECT_EQ(row[10], "1");  // the default seed
    }
    // One line per test on the screen, the R2 line, then the files, tests.csv among them.
    std::size_t lines = 0;
    for (char c : r.out) lines += c == '\n';
    EXPECT_EQ(lines, v.size() + 2) << r.out;
    EXPECT_NE(r.out.find("summary.json, tests.csv, tests.svg, biplot.svg, eigenvalues.svg\n"), std::string::npos) << r.out;
    const auto summary = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"));
    expect_summary_holds(t, summary, m.model);
    EXPECT_EQ(summary["seed"], 1);
    EXPECT_EQ(summary["settings"]["permutations"], 999);
    EXPECT_EQ(summary["settings"]["by"], "axis");
  }
}

// Without --by: the overall test and the test of the first axis, both vegan's.
TEST(batch_permutations, default_tests_are_the_overall_and_the_first_axis) {
  const cells fix = csv_cells(read_file(fixture("permutation_tests.csv")));
  for (const char* model : {"rda_vare", "cca_vare"}) {
    SCOPED_TRACE(model);
    double overall_f = 0, first_f = 0, first_p = 0;
    for (std::size_t i = 1; i < fix.size(); ++i) {
      const auto& c = fix[i];
      if (c[0] != model || c[2] == "Residual") continue;
      if (c[1] == "overall") overall_f = number(c[5]);
      if (c[1] == "first") first_f = number(c[5]), first_p = number(c[6]);
    }
    const bool rda = std::string(model) == "rda_vare";
    const batch_result r = run_batch(std::string("perm_first_") + model,
                                     {"--y", fixture("varespec.csv"), "--x", fixture("varechem.csv"),
                                      "--method", rda ? "rda" : "cca", "--permutations", "999",
                                      "--out", "out"},
                                     {});
    ASSERT_EQ(r.status, 0) << r.err;
    const cells t = csv_cells(read_file(r.dir + "/out/tests.csv"));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1][0], "overall");
    EXPECT_NEAR(number(t[1][6]), overall_f, 1e-10 * overall_f);
    EXPECT_EQ(t[2][0], "first");
    EXPECT_EQ(t[2][1], rda ? "RDA1" : "CCA1");
    EXPECT_EQ(t[2][2], "1");
    EXPECT_NEAR(number(t[2][6]), first_f, 1e-10 * first_f);
    EXPECT_NEAR(number(t[2][9]), first_p, p_tolerance(number(t[2][9]), first_p));
    EXPECT_NE(r.out.find(rda ? "first axis RDA1: F = " : "first axis CCA1: F = "), std::string::npos)
        << r.out;
  }
}

// The shipped example: the engine's own figures to the bit, and the screen's line per test.
TEST(batch_permutations, shipped_example_has_the_engine_figures) {
  const batch_result r = run_batch("perm_example",
                                   {"--y", example("dunes-species.csv"), "--x", example("dunes-env.csv"),
                                    "--permutations", "999", "--by", "axis", "--out", "out"},
                                   {});
  ASSERT_EQ(r.status, 0) << r.err;
  csv_table y, x;
  csv_fault fault;
  ASSERT_TRUE(read_csv(read_file(example("dunes-species.csv")), 0, y, fault));
  ASSERT_TRUE(read_csv(read_file(example("dunes-env.csv")), 0, x, fault));
  ASSERT_EQ(y.rows, x.rows);
  ordination_input in;
  in.n = static_cast<int>(y.rows.size()), in.p = static_cast<int>(y.columns.size());
  in.m = static_cast<int>(x.columns.size());
  in.y = y.values.data(), in.ldy = in.n, in.x = x.values.data(), in.ldx = in.n;
  const ordination_result res = ordinate(in);
  permtest_options o;
  o.permutations = 999;
  o.first = false;
  o.by_axis = true;
  const permtest_result engine = permtest(in, res, o);
  ASSERT_EQ(engine.status, permtest_status::done);

  const cells t = csv_cells(read_file(r.dir + "/out/tests.csv"));
  ASSERT_EQ(t.size(), engine.tests.size() + 1);
  for (std::size_t i = 0; i < engine.tests.size(); ++i) {
    const permutation_test& e = engine.tests[i];
    const auto& row = t[i + 1];
    EXPECT_EQ(row[0], i == 0 ? "overall" : "axis");
    EXPECT_EQ(row[1], e.axis == 0 ? "" : "RDA" + std::to_string(e.axis));
    EXPECT_EQ(number(row[4]), e.inertia) << i;
    EXPECT_EQ(number(row[5]), e.residual_inertia) << i;
    EXPECT_EQ(number(row[6]), e.f) << i;
    EXPECT_EQ(std::atoi(row[8].c_str()), e.greater_equal) << i;
    EXPECT_EQ(number(row[9]), e.p) << i;
  }
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "overall test: F = 14.171, p = 0.001 (999 permutations, seed 1)");
  EXPECT_NE(r.out.find("\naxis RDA2 (forward test): F = 0.4134, p = "), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");

  // Without --by the overall test and the first axis. French on the screen; -q writes
  // nothing, the same tests.csv still.
  const batch_result fr = run_batch("perm_example_fr",
                                    {"--y", example("dunes-species.csv"), "--x", example("dunes-env.csv"),
                                     "--method", "cca", "--permutations", "99", "--lang", "fr", "--out", "out"},
                                    {});
  ASSERT_EQ(fr.status, 0) << fr.err;
  EXPECT_EQ(fr.out.rfind("test global: F = ", 0), 0u) << fr.out;
  EXPECT_NE(fr.out.find("\npremier axe CCA1: F = "), std::string::npos) << fr.out;
  EXPECT_NE(fr.out.find("(99 permutations, graine 1)\ncanordo-batch: 9 fichiers ecrits"), std::string::npos) << fr.out;
  EXPECT_EQ(csv_cells(read_file(fr.dir + "/out/tests.csv")).size(), 3u);
  const batch_result quiet = run_batch("perm_example_q",
                                       {"--y", example("dunes-species.csv"), "--x", example("dunes-env.csv"),
                                        "--permutations", "999", "--by", "axis", "--out", "out", "-q", "--lang", "fr"},
                                       {});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(without_seconds(read_file(quiet.dir + "/out/tests.csv")), without_seconds(read_file(r.dir + "/out/tests.csv")));
}

// --cca-weights fixed: vegan 2.6-4's form, whose p agree with vegan's on dune, mite,
// varespec and the Doubs fish; the observed F are the same bits in both forms, and on mite's fourth axis the
// default form's p is clearly not vegan's (0.17 in vegan's form, 0.3 re-weighted).
TEST(batch_permutations, fixed_cca_weights_equal_vegan_2_6_4) {
  const cells fix = csv_cells(read_file(fixture("cca_fixed_weights_tests.csv")));
  const struct {
    const char* model;
    const char* y;
    const char* x;
    bool by_axis;
  } models[] = {{"cca_dune", "dune.csv", "dune_env.csv", false},
                {"cca_mite", "mite.csv", "mite_env_full.csv", true},
                {"cca_vare", "varespec.csv", "varechem.csv", true},
                {"cca_doubs", "doubs_fish.csv", "doubs_env.csv", true}};
  for (const auto& m : models) {
    SCOPED_TRACE(m.model);
    std::vector<std::vector<std::string>> vegan;  // the model's rows, Residual apart
    for (std::size_t i = 1; i < fix.size(); ++i)
      if (fix[i][0] == m.model && fix[i][2] != "Residual") vegan.push_back(fix[i]);
    ASSERT_FALSE(vegan.empty());
    auto run = [&](const char* weights) {
      std::vector<std::string> args = {"--y", fixture(m.y), "--x", fixture(m.x), "--method", "cca",
                                       "--permutations", "999", "--cca-weights", weights, "--out", "out"};
      if (m.by_axis) args.insert(args.end(), {"--by", "axis"});
      const batch_result r = run_batch(std::string("perm_weights_") + m.model + weights, args, {});
      EXPECT_EQ(r.status, 0) << r.err;
      const auto summary = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"));
      EXPECT_EQ(summary["settings"]["cca_weights"], weights);
      return csv_cells(read_file(r.dir + "/out/tests.csv"));
    };
    const cells fixed = run("fixed"), moving = run("moving");
    ASSERT_EQ(fixed.size(), moving.size());
    // Overall, then the first axis or every axis: vegan's rows are the overall test (dune)
    // or the axes (mite, varespec), from row 1 or 2 of tests.csv.
    const std::size_t from = m.by_axis ? 2 : 1;
    ASSERT_EQ(fixed.size(), from + vegan.size() + (m.by_axis ? 0 : 1));
    for (std::size_t i = 1; i < fixed.size(); ++i) EXPECT_EQ(fixed[i][6], moving[i][6]) << i;
    for (std::size_t i = 0; i < vegan.size(); ++i) {
      const auto& row = fixed[from + i];
      SCOPED_TRACE(row[0] + " " + row[1]);
      const double f = number(vegan[i][5]), p = number(vegan[i][6]);
      EXPECT_NEAR(number(row[6]), f, 1e-10 * f);
      EXPECT_NEAR(number(row[9]), p, p_tolerance(number(row[9]), p));
    }
    if (std::string(m.model) == "cca_mite") {
      const double p = number(vegan[3][6]), reweighted = number(moving[from + 3][9]);
      EXPECT_GT(std::fabs(reweighted - p), p_tolerance(reweighted, p));
    }
  }
}

// --by term and --by margin: vegan's anova(m, by = "terms") and by = "margin" on dune
// (Management and Moisture factors of 3 degrees of freedom, A1 a number; then all of
// dune.env, where Manure's last level is collinear with Management's and returns to the
// model without Management: 2 degrees of freedom by margin; also with A1 as the
// covariable) and on varespec with the 14
// variables of varechem: F to 1e-10 in both CCA forms, p within Monte Carlo error (CCA in
// vegan 2.6-4's form, --cca-weights fixed). One row per term after the overall test, in
// tests.csv and summary.json, and one line per term on the screen.
TEST(batch_permutations, by_term_and_by_margin_equal_vegan) {
  const cells fix = csv_cells(read_file(fixture("term_tests.csv")));
  const struct {
    const char* model;
    const char* y;
    const char* x;
    const char* condition;
  } models[] = {{"rda_dune", "dune.csv", "dune_env_terms.csv", nullptr},
                {"cca_dune", "dune.csv", "dune_env_terms.csv", nullptr},
                {"rda_vare", "varespec.csv", "varechem.csv", nullptr},
                {"cca_vare", "varespec.csv", "varechem.csv", nullptr},
                {"rda_dune_all", "dune.csv", "dune_env.csv", nullptr},
                {"cca_dune_all", "dune.csv", "dune_env.csv", nullptr},
                {"rda_dune_all_a1", "dune.csv", "dune_env.csv", "A1"},
                {"cca_dune_all_a1", "dune.csv", "dune_env.csv", "A1"}};
  for (const auto& m : models) {
    const std::string method = std::string(m.model).substr(0, 3);
    for (const char* by : {"term", "margin"}) {
      SCOPED_TRACE(std::string(m.model) + " " + by);
      std::vector<std::vector<std::string>> vegan;
      std::vector<std::string> residual;
      vegan_anova_rows(fix, m.model, by == std::string("term") ? "terms" : "margin", vegan, residual);
      ASSERT_FALSE(vegan.empty());
      ASSERT_FALSE(residual.empty());
      auto run = [&](const char* weights) {
        std::vector<std::string> args = {"--y", fixture(m.y), "--x", fixture(m.x), "--method", method,
                                         "--permutations", "999", "--by", by, "--out", "out"};
        if (method == "cca") args.insert(args.end(), {"--cca-weights", weights});
        if (m.condition) args.insert(args.end(), {"--condition", m.condition});
        return run_batch(std::string("perm_terms_") + m.model + by + weights, args, {});
      };
      const batch_result r = run("fixed");
      ASSERT_EQ(r.status, 0) << r.err;
      const cells t = csv_cells(read_file(r.dir + "/out/tests.csv"));
      ASSERT_EQ(t.size(), vegan.size() + 2);
      EXPECT_EQ(t[0], header);
      EXPECT_EQ(t[1][0], "overall");
      for (std::size_t i = 0; i < vegan.size(); ++i) {
        const auto& row = t[i + 2];
        const auto& v = vegan[i];
        SCOPED_TRACE(v[2]);
        expect_term_row(row, by, v, residual);
        EXPECT_EQ(row[1], "");
        EXPECT_NEAR(number(row[9]), number(v[6]), p_tolerance(number(row[9]), number(v[6])));
        const std::string words = std::string("term ") + v[2] +
                                  (by == std::string("term") ? " (after the ones before it): F = " : " (after all the others): F = ");
        EXPECT_NE(r.out.find("\n" + words), std::string::npos) << r.out;
        // Each term has its null distribution in tests.svg.
        EXPECT_NE(read_file(r.dir + "/out/tests.svg").find(by + std::string(": ") + v[2]), std::string::npos);
      }
      const auto summary = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"));
      expect_summary_holds(t, summary, m.model);
      EXPECT_EQ(summary["settings"]["by"], by);
      if (method == "cca") {
        // The default form: the same F, other permuted values.
        const batch_result moving = run("moving");
        ASSERT_EQ(moving.status, 0) << moving.err;
        const cells u = csv_cells(read_file(moving.dir + "/out/tests.csv"));
        ASSERT_EQ(u.size(), t.size());
        for (std::size_t i = 1; i < t.size(); ++i) EXPECT_EQ(u[i][6], t[i][6]);
      }
    }
  }
}

// A variable given twice: the copy is left out, and by margin the first adds nothing to
// the others (the copy among them): not tested, and said; the other terms' tests are
// those of the table without the copy (vegan gives such a term 0 degrees of freedom).
TEST(batch_permutations, by_margin_a_term_given_twice_is_not_tested) {
  const cells chem = csv_cells(read_file(fixture("varechem.csv")));
  std::string three = "\"\",\"N\",\"P\",\"K\"\n", four = "\"\",\"N\",\"P\",\"K\",\"N2\"\n";
  for (std::size_t i = 1; i < chem.size(); ++i) {
    const std::string row = "\"" + chem[i][0] + "\"," + chem[i][1] + "," + chem[i][2] + "," + chem[i][3];
    three += row + "\n";
    four += row + "," + chem[i][1] + "\n";
  }
  auto run = [&](const char* tag, const std::string& table) {
    return run_batch(tag, {"--y", fixture("varespec.csv"), "--x", "x.csv", "--permutations", "99", "--by", "margin",
                           "--out", "out"},
                     {{"x.csv", table}});
  };
  const batch_result twice = run("perm_margin_twice", four), once = run("perm_margin_once", three);
  ASSERT_EQ(twice.status, 0) << twice.err;
  ASSERT_EQ(once.status, 0) << once.err;
  EXPECT_NE(twice.err.find("terms not tested by margin, as they add nothing to all the others (0 degrees of "
                           "freedom): N\n"),
            std::string::npos)
      << twice.err;
  const cells t = csv_cells(read_file(twice.dir + "/out/tests.csv")), u = csv_cells(read_file(once.dir + "/out/tests.csv"));
  ASSERT_EQ(t.size(), 4u);  // header, overall, P, K
  ASSERT_EQ(u.size(), 5u);  // header, overall, N, P, K
  for (std::size_t i = 2; i < 4; ++i) {
    SCOPED_TRACE(t[i][11]);
    EXPECT_EQ(t[i][11], u[i + 1][11]);
    EXPECT_EQ(t[i][2], "1");
    EXPECT_NEAR(number(t[i][6]), number(u[i + 1][6]), 1e-10 * number(u[i + 1][6]));
  }
}

// More permutations than memory can keep the permuted F of: status 3 and a message that
// names the permutations, nothing written; also in a forward selection.
TEST(batch_permutations, too_many_permutations_for_memory_says_so) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
  const batch_result setup = run_batch("perm_no_memory", {"--version"}, {});
  for (const char* more : {"--by overall", "--select forward"}) {
    SCOPED_TRACE(more);
    const std::string cmd = "cd '" + setup.dir + "' && (ulimit -v 400000; exec '" + build_folder() +
                            "/canordo-batch' --y '" + fixture("varespec.csv") + "' --x '" + fixture("varechem.csv") +
                            "' --permutations 100000000 --threads 1 " + more + " --out out -q 2> err.txt)";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 3);
    EXPECT_EQ(read_file(setup.dir + "/err.txt"),
              "canordo-batch: not enough memory for the tests with 100000000 permutations (each test keeps every "
              "permuted F): ask for fewer with --permutations\n");
    EXPECT_EQ(folder_entries(setup.dir), (std::vector<std::string>{"err.txt"}));
  }
  // Far more than any machine holds (every axis of 2^31 - 1 permutations): refused before
  // the tests start, with no limit set.
  const batch_result r = run_batch("perm_no_memory_at_once", {"--y", fixture("varespec.csv"), "--x", fixture("varechem.csv"),
                                                              "--permutations", "2147483647", "--by", "axis", "--out", "out"},
                                   {});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("not enough memory for the tests with 2147483647 permutations"), std::string::npos) << r.err;
}

// The tests by term are the same bits for any number of threads.
TEST(batch_permutations, by_term_same_file_for_any_thread_count) {
  for (const char* by : {"term", "margin"}) {
    auto tests_of = [&](const char* threads) {
      const batch_result r = run_batch(std::string("perm_terms_threads_") + by + threads,
                                       {"--y", fixture("dune.csv"), "--x", fixture("dune_env_terms.csv"), "--method",
                                        "cca", "--permutations", "199", "--by", by, "--threads", threads, "--out",
                                        "out", "-q"},
                                       {});
      EXPECT_EQ(r.status, 0) << r.err;
      return without_seconds(read_file(r.dir + "/out/tests.csv"));
    };
    const std::string one = tests_of("1");
    ASSERT_NE(one, "");
    EXPECT_EQ(tests_of("3"), one) << by;
    EXPECT_EQ(tests_of("8"), one) << by;
  }
}

TEST(batch_permutations, same_seed_same_file_for_any_thread_count) {
  for (const std::string method : {"rda", "cca", "cca fixed"}) {
    SCOPED_TRACE(method);
    auto tests_of = [&](const std::string& tag, const std::vector<std::string>& more) {
      std::vector<std::string> args = {"--y", fixture("varespec.csv"), "--x", fixture("varechem.csv"),
                                       "--method", method.substr(0, 3), "--permutations", "199", "--by", "axis",
                                       "--out", "out", "-q"};
      if (method == "cca fixed") args.insert(args.end(), {"--cca-weights", "fixed"});
      args.insert(args.end(), more.begin(), more.end());
      const batch_result r = run_batch("perm_threads_" + method.substr(0, 3) + (method.size() > 3 ? "_fixed" : "") + tag,
                                       args, {});
      EXPECT_EQ(r.status, 0) << tag << r.err;
      return without_seconds(read_file(r.dir + "/out/tests.csv"));
    };
    const std::string one = tests_of("1", {"--seed", "77", "--threads", "1"});
    ASSERT_NE(one, "");
    EXPECT_EQ(tests_of("1again", {"--seed", "77", "--threads", "1"}), one);
    EXPECT_EQ(tests_of("2", {"--seed", "77", "--threads", "2"}), one);
    EXPECT_EQ(tests_of("7", {"--seed", "77", "--threads", "7"}), one);
    EXPECT_EQ(tests_of("all", {"--seed", "77"}), one);
    // Another seed, other permutations (the observed F the same); the largest seed is taken.
    const std::string other = tests_of("other", {"--seed", "18446744073709551615"});
    EXPECT_NE(other, one);
    EXPECT_NE(other.find(",18446744073709551615,\n"), std::string::npos);  // seed, no term
  }
}

// --permutations 0 turns the tests off: no tests.csv and no tests in the summary.
TEST(batch_permutations, zero_permutations_no_tests) {
  const batch_result r = run_batch("perm_zero",
                                   {"--y", example("dunes-species.csv"), "--x", example("dunes-env.csv"),
                                    "--permutations", "0", "--by", "axis", "--out", "out", "-q"},
                                   {});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(folder_entries(r.dir + "/out"),
            (std::vector<std::string>{"biplot.csv", "biplot.svg", "eigenvalues.csv", "eigenvalues.svg", "sites.csv",
                                      "species.csv", "summary.json"}));
  const auto summary = nlohmann::json::parse(read_file(r.dir + "/out/summary.json"));
  EXPECT_FALSE(summary.contains("tests"));
  EXPECT_FALSE(summary["settings"].contains("permutations"));
}

// A long run interrupted during the tests: under a terminal (script(1) gives standard error
// one), so the progress bar shows after a second and is erased; then the message, status 1,
// and no output folder, no temporary file. SIGTERM the same, without a terminal: no bar.
TEST(batch_permutations, interrupt_writes_nothing_and_ends_the_bar) {
  if (std::system("command -v script > /dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) here";
  for (const char* signal : {"INT", "TERM"}) {
    SCOPED_TRACE(signal);
    const bool terminal = std::string(signal) == "INT";
    const std::string dir = scratch_path(std::string("batch_perm_interrupt_") + signal);
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
    // About 13 s of work on two threads: the signal comes long before the end.
    const std::string run = "'" + build_folder() + "/canordo-batch' --y '" + fixture("varespec.csv") + "' --x '" +
                            fixture("varechem.csv") + "' --permutations 200000 --by axis --threads 2 --out out";
    // Under the terminal standard error is the pty, which script(1) copies into .err.
    const std::string job = "cd '" + dir + "' && { " + run + (terminal ? "" : " 2> .err") +
                            " > .out & pid=$!; sleep 1.5; kill -" + signal + " $pid; wait $pid; echo $? > .status; }";
    write_file(dir + "/.job", job + "\n");
    const std::string cmd = "cd '" + dir + "' && timeout -s KILL 60 " +
                            (terminal ? "script -qec 'sh .job' /dev/null > .err 2>&1" : "sh .job");
    std::system(cmd.c_str());
    EXPECT_EQ(read_file(dir + "/.status"), "1\n");
    const std::string err = read_file(dir + "/.err");
    const std::string message = "canordo-batch: interrupted during the permutation tests; nothing was written";
    EXPECT_NE(err.find(message), std::string::npos) << err;
    if (terminal) {
      const std::size_t bar = err.find("\rcanordo-batch: permutations [");
      ASSERT_NE(bar, std::string::npos) << err;
      // Erased before the message: a carriage return, blanks, a carriage return.
      const std::size_t end = err.find(message);
      const std::size_t erase = err.rfind("\r", end);
      ASSERT_NE(erase, std::string::npos);
      EXPECT_GT(erase, bar);
      EXPECT_EQ(err.find_first_not_of(' ', err.rfind('\r', erase - 1) + 1), erase) << err;
    } else {
      EXPECT_EQ(err, message + "\n");
    }
    EXPECT_EQ(read_file(dir + "/.out"), "");
    EXPECT_EQ(folder_entries(dir), (std::vector<std::string>{".err", ".job", ".out", ".status"}));
  }
}

}  // namespace

TEST(progress_bar, shows_on_a_terminal_after_the_delay_and_erases_itself) {
  progress_bar off(false);
  EXPECT_EQ(off.update(10, 100, 5.0), "");
  EXPECT_EQ(off.finish(), "");

  progress_bar quick(true);
  EXPECT_EQ(quick.update(50, 100, 0.4), "");
  EXPECT_EQ(quick.finish(), "");  // never shown: nothing to erase

  progress_bar bar(true);
  EXPECT_EQ(bar.update(1, 999, 0.9), "");
  const std::string first = bar.update(450, 999, 1.2);
  EXPECT_EQ(first, "\rcanordo-batch: permutations [#############.................]  45% (450/999)");
  EXPECT_EQ(bar.update(451, 999, 1.3), "");  // the same percentage: not redrawn
  EXPECT_EQ(bar.update(999, 999, 2.0),
            "\rcanordo-batch: permutations [##############################] 100% (999/999)");
  EXPECT_EQ(bar.finish(), "\r" + std::string(first.size() - 1, ' ') + "\r");
  EXPECT_EQ(bar.finish(), "");
}

namespace {

// --by overall: the overall test alone, the same row as that of the default run but for
// its time; every test has its seconds in the last column of tests.csv, a number of zero
// or more, the same in summary.json. A partial analysis takes --by overall too.
TEST(batch_permutations, by_overall_runs_the_overall_test_alone_and_each_test_has_its_seconds) {
  const std::vector<std::string> base = {"--y", example("dunes-species.csv"), "--x", example("dunes-env.csv"),
                                         "--method", "cca", "--permutations", "199", "--out", "out", "-q"};
  const batch_result all = run_batch("perm_overall_all", base, {});
  std::vector<std::string> args = base;
  args.insert(args.end(), {"--by", "overall"});
  const batch_result alone = run_batch("perm_overall_alone", args, {});
  ASSERT_EQ(all.status, 0) << all.err;
  ASSERT_EQ(alone.status, 0) << alone.err;
  const cells a = csv_cells(read_file(all.dir + "/out/tests.csv"));
  const cells o = csv_cells(read_file(alone.dir + "/out/tests.csv"));
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(o[0], header);
  EXPECT_EQ(o[1][0], "overall");
  EXPECT_EQ(std::vector<std::string>(o[1].begin(), o[1].end() - 1), std::vector<std::string>(a[1].begin(), a[1].end() - 1));
  for (const cells* t : {&a, &o})
    for (std::size_t i = 1; i < t->size(); ++i) {
      const std::string& s = (*t)[i].back();
      char* end = nullptr;
      const double seconds = std::strtod(s.c_str(), &end);
      EXPECT_TRUE(!s.empty() && *end == '\0') << s;
      EXPECT_GE(seconds, 0) << s;
      EXPECT_LT(seconds, 60) << s;
    }
  expect_summary_holds(o, nlohmann::json::parse(read_file(alone.dir + "/out/summary.json")), "by overall");
  expect_summary_holds(a, nlohmann::json::parse(read_file(all.dir + "/out/summary.json")), "default");

  const batch_result partial =
      run_batch("perm_overall_partial",
                {"--y", fixture("dune.csv"), "--x", fixture("dune_env_terms.csv"), "--condition", "A1", "--permutations",
                 "99", "--by", "overall", "--out", "out", "-q"},
                {});
  ASSERT_EQ(partial.status, 0) << partial.err;
  const cells p = csv_cells(read_file(partial.dir + "/out/tests.csv"));
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1][0], "overall");
}

}  // namespace
