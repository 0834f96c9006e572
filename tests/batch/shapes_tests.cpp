// canordo-batch on tables far taller or wider than any capacity: 3,000 sites by 4
// species and 4 sites by 3,000 species. The two tables are each other's transpose,
// built so that their eigenvalues are known exactly:
//   W = sum_k s_k a_k b_k' (4 x 3000), s = (3, 2, 1), with a_k orthonormal centred
//   4-vectors and b_k orthogonal centred patterns of +-1 over 3,000 species;
//   the PCA of W has the eigenvalues 3000 s_k^2 / 3, that of W' 3000 s_k^2 / 2999;
//   with X = a_1 (wide) or b_1 (tall), the canonical eigenvalue is that of s_1 and the
//   residual ones those of s_2 and s_3; a CA gives the same eigenvalues for a table and
//   for its transpose.
// And a table whose arrays do not fit in the memory the run may have.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "batch/batch_support.h"
#include "support/run_program.h"
#include "support/test_support.h"

namespace {

constexpr int sites = 4, species = 3000;
const double s[3] = {3, 2, 1};

double a(int k, int i) {  // i = 0..3
  static const double rows[3][4] = {
      {0.5, 0.5, -0.5, -0.5}, {0.5, -0.5, 0.5, -0.5}, {0.5, -0.5, -0.5, 0.5}};
  return rows[k][i];
}
double b(int k, int j) { return ((j >> k) & 1) ? -1.0 : 1.0; }  // j = 0..2999

double w(int i, int j) {
  double v = 0;
  for (int k = 0; k < 3; ++k) v += s[k] * a(k, i) * b(k, j);
  return v;
}

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// The console's data file of W + shift (wide) or its transpose (tall), with one
// explanatory variable (a_1 or b_1, shifted) when with_x.
std::string data_file(bool tall, double shift, bool with_x) {
  const int n = tall ? species : sites, p = tall ? sites : species;
  std::string text =
      std::to_string(n) + " " + std::to_string(p) + " " + (with_x ? "1" : "0") + "\n";
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < p; ++c) text += number((tall ? w(c, r) : w(r, c)) + shift) + " ";
    if (with_x) text += number((tall ? b(0, r) : a(0, r)) + 5);
    text += "\n";
  }
  return text;
}

// The eigenvalues of eigenvalues.csv by analysis (its first column).
std::map<std::string, std::vector<double>> eigenvalues(const batch_result& r) {
  std::map<std::string, std::vector<double>> out;
  const auto cells = csv_cells(read_file(r.dir + "/out/eigenvalues.csv"));
  for (std::size_t row = 1; row < cells.size(); ++row)
    out[cells[row][0]].push_back(std::stod(cells[row][2]));
  return out;
}

// The sum of squares of every numeric column of an output table (the names first).
std::vector<double> sums_of_squares(const batch_result& r, const std::string& table) {
  const auto cells = csv_cells(read_file(r.dir + "/out/" + table));
  std::vector<double> out(cells[0].size() - 1, 0.0);
  for (std::size_t row = 1; row < cells.size(); ++row)
    for (std::size_t c = 1; c < cells[row].size(); ++c) {
      const double v = std::stod(cells[row][c]);
      out[c - 1] += v * v;
    }
  return out;
}

batch_result run(const std::string& tag, bool tall, double shift, bool with_x,
                 const std::vector<std::string>& options) {
  std::vector<std::string> args = {"--data", "t.txt", "--out", "out", "-q"};
  args.insert(args.end(), options.begin(), options.end());
  return run_batch(tag, args, {{"t.txt", data_file(tall, shift, with_x)}});
}

void expect_near(const std::vector<double>& got, const std::vector<double>& want,
                 const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t k = 0; k < want.size(); ++k)
    EXPECT_NEAR(got[k], want[k], 1e-9 * want[0]) << what << ", axis " << k + 1;
}

TEST(batch_shapes, tall_and_wide_tables_run_with_their_known_eigenvalues) {
  for (const char* route : {"householder", "svd"}) {
    const std::string how = std::string(" by ") + route;
    for (bool tall : {false, true}) {
      const std::string shape = tall ? "tall" : "wide";
      const double n1 = tall ? species - 1 : sites - 1;
      std::vector<double> want(3);
      for (int k = 0; k < 3; ++k) want[k] = species * s[k] * s[k] / n1;

      const batch_result pca = run(shape + "_pca_" + route, tall, 0, false, {"--eigen", route});
      ASSERT_EQ(pca.status, 0) << shape << how << ": " << pca.err;
      expect_near(eigenvalues(pca)["unconstrained"], want, shape + " PCA" + how);
      // Scaling 1: unit eigenvectors as species scores, site scores of variance lambda.
      expect_near(sums_of_squares(pca, "species.csv"), {1, 1, 1}, shape + " PCA species" + how);
      std::vector<double> variances = sums_of_squares(pca, "sites.csv");
      for (double& v : variances) v /= n1;
      expect_near(variances, want, shape + " PCA sites" + how);

      const batch_result rda = run(shape + "_rda_" + route, tall, 0, true, {"--eigen", route});
      ASSERT_EQ(rda.status, 0) << shape << how << ": " << rda.err;
      auto found = eigenvalues(rda);
      expect_near(found["canonical"], {want[0]}, shape + " RDA, canonical" + how);
      expect_near(found["residual"], {want[1], want[2]}, shape + " RDA, residuals" + how);
    }
    const batch_result wide = run(std::string("wide_ca_") + route, false, 4, false,
                                  {"--method", "cca", "--eigen", route});
    const batch_result tall = run(std::string("tall_ca_") + route, true, 4, false,
                                  {"--method", "cca", "--eigen", route});
    ASSERT_EQ(wide.status, 0) << wide.err;
    ASSERT_EQ(tall.status, 0) << tall.err;
    const std::vector<double> of_wide = eigenvalues(wide)["unconstrained"];
    ASSERT_EQ(of_wide.size(), 3u);
    EXPECT_GT(of_wide[2], 1e-6);
    expect_near(eigenvalues(tall)["unconstrained"], of_wide,
                "CA of the tall and of the wide table" + how);
  }
}

// --report on the same tables, far beyond any capacity of the console: written from the
// analysis the tables come from, its eigenvalues and its site scores are theirs.
TEST(batch_shapes, tall_and_wide_tables_get_their_report) {
  for (bool tall : {false, true}) {
    const std::string shape = tall ? "tall" : "wide";
    const int n = tall ? species : sites;
    const batch_result r = run(shape + "_report", tall, 0, true, {"--report", "report.txt"});
    ASSERT_EQ(r.status, 0) << shape << ": " << r.err;
    const std::string report = read_file(r.dir + "/report.txt");
    EXPECT_NE(report.find(tall ? "\n  3000 objects\n     4 response" : "\n     4 objects\n  3000 response"),
              std::string::npos)
        << shape;
    auto f10_5 = [](double v) {
      char text[32];
      std::snprintf(text, sizeof text, "%.5f", v);
      return std::strtod(text, nullptr);
    };
    const auto found = eigenvalues(r);
    EXPECT_EQ(matrix_after(report, " Canonical eigenvalues", 1, 1)[0][0], f10_5(found.at("canonical")[0])) << shape;
    const auto residual = matrix_after(report, " Non-canonical eigenvalues", 1, 2)[0];
    for (int k = 0; k < 2; ++k) EXPECT_EQ(residual[k], f10_5(found.at("residual")[k])) << shape;
    // The last site's score on the last residual axis, the report's last figure.
    const auto cells = csv_cells(read_file(r.dir + "/out/sites.csv"));
    const auto z = matrix_after(report, " Object scores (F)", n, 2, 2);
    EXPECT_EQ(z[n - 1][1], f10_5(std::stod(cells[n].back()))) << shape;
  }
}

// Under a limit of 100 MB of address space, a 1,200 x 1,200 table is read (11.5 MB as
// doubles) but its analysis cannot have its arrays: the run ends with the message and
// status 3, and writes nothing.
TEST(batch_shapes, arrays_that_do_not_fit_end_the_run_with_its_message) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
  const int n = 1200;
  std::string text = std::to_string(n) + " " + std::to_string(n) + " 0\n";
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) text += std::to_string((i * 31 + j * 17) % 7) + " ";
    text += "\n";
  }
  const std::string dir = scratch_path("batch_no_memory");
  std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
  write_file(dir + "/t.txt", text);
  const std::string command = "cd '" + dir + "' && ulimit -v 100000 && exec '" + build_folder() +
                              "/canordo-batch' --data t.txt --out out --threads 1 -q" +
                              " > .stdout 2> .stderr < /dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(read_file(dir + "/.stderr"), "canordo-batch: not enough memory for these tables\n");
  EXPECT_EQ(read_file(dir + "/.stdout"), "");
  EXPECT_NE(::access((dir + "/out").c_str(), F_OK), 0);
}

}  // namespace
