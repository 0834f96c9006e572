// The printed eigenvalues and scores of whole runs against figures derived apart
// from the program: closed forms for two tiny tables, and the Jacobi model of
// ordination_model.h for every analysis, scaling and eigen method.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/ordination_model.h"
#include "report/report_check.h"
#include "report/run_answers.h"
#include "support/run_program.h"
#include "support/test_support.h"

namespace {

using check::line;
using check::options;
using model::matrix;

const std::string closing_en = "\n End of the program.\n";
const std::string closing_fr = "\n Fin du programme.\n";

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

run_result run_with(const std::string& tag, const std::string& data, const options& o) {
  const bool explanatory = model::parse_table(data).m > 0;
  run_result r = run_program("scal_" + tag, check::answers(o, explanatory), {{"data.txt", data}}, "report.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ends_with(r.screen, o.lang == 1 ? closing_fr : closing_en)) << r.screen;
  return r;
}

// PCA of four objects and two variables whose covariance matrix is [8 4; 4 8] / 3:
// eigenvalues 4 and 4/3 with the eigenvectors (1, 1) / sqrt 2 and (1, -1) / sqrt 2,
// so every score is a simple surd.
TEST(scaling_closed_form, pca_of_two_variables) {
  const std::string data = "4 2 0\n2 0\n0 2\n4 4\n2 2\n";
  const double r2 = std::sqrt(2.0), l2 = 4.0 / 3.0;
  // Unit eigenvectors and the projections Ybar U of the centred objects
  // (0, -2), (-2, 0), (2, 2), (0, 0).
  const matrix u = {{1 / r2, 1 / r2}, {1 / r2, -1 / r2}};
  const matrix z = {{-r2, r2}, {-r2, -r2}, {2 * r2, 0}, {0, 0}};
  const double sq[] = {2.0, std::sqrt(l2)};
  for (int eigmethod : {1, 2})
    for (int scaling : {1, 2}) {
      options o;
      o.eigmethod = eigmethod;
      o.scaling = scaling;
      const std::string what = check::describe(o);
      const run_result r = run_with("pca_closed_" + std::to_string(eigmethod) + std::to_string(scaling), data, o);
      const std::string text = check::section(r.report, line(check::pca, 2).substr(1));
      check::expect_near(check::read_row(text, " Non-canonical eigenvalues", 2), {4.0, l2}, what);
      check::expect_near(check::read_row(text, " % of total variance of PCA", 2), {75.0, 25.0}, what);
      check::expect_near(check::read_row(text, " Cumulative % of total variance of PCA", 2), {75.0, 100.0}, what);
      matrix wu = u, wz = z;
      for (int j = 0; j < 2; ++j) {
        const double f = scaling == 2 ? sq[j] : 1.0;
        for (auto& row : wu) row[j] *= f;
        for (auto& row : wz) row[j] /= f;
      }
      const std::string uh = scaling == 1 ? " Normalized eigenvectors (U)" : " Eigenvectors (U * Lambda**0.5)";
      const matrix gu = check::read_matrix(text, uh, 2, 2);
      const std::vector<double> sign = check::axis_signs(gu, wu, 2);
      check::expect_matrix(gu, wu, 2, sign, what + ": U");
      check::expect_matrix(check::read_matrix(text, " Object scores (F)", 4, 2), wz, 2, sign, what + ": scores");
      const std::vector<double> ss = scaling == 1 ? std::vector<double>{1, 1} : std::vector<double>{4, l2};
      check::expect_near(check::read_row(text, " Sums of squares", 2), ss, what);
      check::expect_near(check::read_row(text, " Lengths", 2), {std::sqrt(ss[0]), std::sqrt(ss[1])}, what);
      check::expect_near(check::read_row(text, " Variances", 2),
                         scaling == 1 ? std::vector<double>{4, l2} : std::vector<double>{1, 1}, what);
    }
}

// CA of the table (1 3; 2 4): one axis, whose eigenvalue is the whole inertia; with
// row weights r = (0.4, 0.6) and column weights c = (0.3, 0.7) the species scores
// of scaling 1 are (sqrt(c2/c1), -sqrt(c1/c2)), the site scores of scaling 2 are
// (-sqrt(r2/r1), sqrt(r1/r2)), and the other two follow by the factor sqrt(lambda).
TEST(scaling_closed_form, ca_of_a_two_by_two_table) {
  const std::string data = "2 2 0\n1 3\n2 4\n";
  const double r1 = 0.4, r2 = 0.6, c1 = 0.3, c2 = 0.7;
  double inertia = 0;
  const double f[2][2] = {{0.1, 0.3}, {0.2, 0.4}}, r[2] = {r1, r2}, c[2] = {c1, c2};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) inertia += (f[i][j] - r[i] * c[j]) * (f[i][j] - r[i] * c[j]) / (r[i] * c[j]);
  const double sl = std::sqrt(inertia);
  const matrix v = {{std::sqrt(c2 / c1)}, {-std::sqrt(c1 / c2)}};
  const matrix vhat = {{-std::sqrt(r2 / r1)}, {std::sqrt(r1 / r2)}};
  for (int eigmethod : {1, 2})
    for (int scaling : {1, 2}) {
      options o;
      o.method = 2;
      o.eigmethod = eigmethod;
      o.scaling = scaling;
      const std::string what = check::describe(o);
      const run_result run = run_with("ca_closed_" + std::to_string(eigmethod) + std::to_string(scaling), data, o);
      const std::string text = check::section(run.report, line(check::ca, 2).substr(1));
      EXPECT_TRUE(check::near(check::number_on_line(run.report, " Total inertia (total CA variance) =", 1), inertia));
      check::expect_near(check::read_row(text, " Non-canonical eigenvalues", 1), {inertia}, what);
      check::expect_near(check::read_row(text, " Cumulative % of total variance of CA", 1), {100.0}, what);
      matrix species = v, sites = vhat;
      if (scaling == 1) {
        sites[0][0] *= sl;
        sites[1][0] *= sl;
      } else {
        species[0][0] *= sl;
        species[1][0] *= sl;
      }
      const matrix gs = check::read_matrix(
          text, scaling == 1 ? " Species scores (matrice V)" : " Species scores (matrice F^)", 2, 1);
      const std::vector<double> sign = check::axis_signs(gs, species, 1);
      check::expect_matrix(gs, species, 1, sign, what + ": species");
      check::expect_matrix(
          check::read_matrix(text, scaling == 1 ? " Site scores (matrice F)" : " Site scores (matrice V^)", 2, 1),
          sites, 1, sign, what + ": sites");
    }
}

// Tables for the model comparisons: frequencies, so that both methods apply.
const std::string tall_two_x =
    "7 4 2   tall, two explanatory variables\n"
    "3 0 1 5   1.0 2\n"
    "2 1 0 4   2.0 1\n"
    "0 4 2 1   3.0 4\n"
    "1 5 3 0   4.5 3\n"
    "4 2 0 2   1.5 5\n"
    "0 3 6 1   5.0 6\n"
    "2 2 1 3   2.5 2\n";
const std::string wide_one_x =
    "4 6 1   wide, one explanatory variable\n"
    "5 1 0 2 3 1   1\n"
    "1 4 2 0 1 3   3\n"
    "0 2 5 1 0 2   4\n"
    "2 0 1 6 2 0   7\n";
const std::string wide_no_x =
    "4 5 0   wide, no explanatory variable\n"
    "5 1 0 2 3\n"
    "1 4 2 0 1\n"
    "0 2 5 1 0\n"
    "2 0 1 6 2\n";

// Twelve objects and thirteen variables: eleven axes, so that every row of numbers
// runs over two lines.
const std::string eleven_axes =
    "12 13 0   eleven axes\n"
    " 4 6 9 5 6 0 4 3 3 1 9 5 0\n"
    " 4 5 1 9 5 8 8 8 7 4 1 1 9\n"
    " 8 3 5 1 7 8 5 1 9 0 6 8 4\n"
    " 9 2 1 2 2 3 7 2 9 0 2 5 3\n"
    " 6 5 9 0 9 9 7 6 5 5 9 6 8\n"
    " 9 0 0 3 8 7 6 6 9 2 4 5 9\n"
    " 0 3 8 1 8 8 1 8 1 8 0 0 9\n"
    " 4 7 8 3 5 6 7 4 2 5 3 7 8\n"
    " 4 9 0 7 8 5 8 9 8 0 2 0 4\n"
    " 0 2 9 2 8 5 6 4 6 9 8 4 2\n"
    " 5 5 0 6 3 6 4 8 0 7 2 3 2\n"
    " 1 3 6 8 2 1 1 9 9 0 0 1 9\n";

// Every figure of the report of every kind of run, against the model: the total
// line, the intermediate matrices, the eigenvalue reports, U (and U^), the scores
// and the check records, each axis up to its sign.
TEST(scaling_model, every_figure_of_every_analysis) {
  const struct {
    const char* name;
    const std::string* data;
  } tables[] = {{"tall", &tall_two_x}, {"wide", &wide_one_x}, {"nox", &wide_no_x}, {"eleven", &eleven_axes}};
  int count = 0;
  for (const auto& t : tables)
    for (int method : {1, 2})
      for (int eigmethod : {1, 2})
        for (int scaling : {1, 2}) {
          options o;
          o.method = method;
          o.eigmethod = eigmethod;
          o.scaling = scaling;
          o.printlevel = 4;
          o.lang = 1 + (count++ % 2);  // both languages over the table
          const model::table tab = model::parse_table(*t.data);
          const model::run want = model::compute_run(tab, method, o.compute, scaling);
          const std::string what = std::string(t.name) + ", " + check::describe(o);
          const run_result r = run_with(std::string("model_") + std::to_string(count), *t.data, o);
          check::expect_report(r.report, want, scaling, o.printlevel, o.lang, what);
        }
}

// Each kind of analysis alone (compute 1 and 2), and the print levels that leave U
// and U^ out of the CCA report.
TEST(scaling_model, one_analysis_at_a_time) {
  int count = 0;
  for (int method : {1, 2})
    for (int compute : {1, 2})
      for (int printlevel : {0, 3}) {
        options o;
        o.method = method;
        o.compute = compute;
        o.printlevel = printlevel;
        o.scaling = 1 + compute % 2;
        const model::run want = model::compute_run(model::parse_table(tall_two_x), method, compute, o.scaling);
        ASSERT_EQ(want.analyses.size(), 1u);
        const run_result r = run_with("alone_" + std::to_string(count++), tall_two_x, o);
        const std::string other = compute == 1 ? line(check::residuals, 2) : method == 1
                                      ? line(check::canonical_rda, 2) : line(check::canonical_cca, 2);
        EXPECT_EQ(r.report.find(other), std::string::npos) << check::describe(o);
        check::expect_report(r.report, want, o.scaling, printlevel, o.lang, check::describe(o));
      }
}

// The example of the README, run as it says: from the top of the repository, with
// the answer files of examples/, writing dunes-report.txt and dunes-cca-report.txt.
TEST(scaling_readme_example, runs_to_the_end_from_the_repository_root) {
  const std::string source = std::string(__FILE__).substr(0, std::string(__FILE__).rfind("/tests/"));
  const char* build = std::getenv("CANORDO_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  const std::string root = scratch_path("scal_readme_root");
  ASSERT_EQ(std::system(("rm -rf '" + root + "' && mkdir -p '" + root + "' && cp -r '" + source +
                         "/examples' '" + root + "/'").c_str()),
            0);
  const struct {
    const char* answers;
    const char* report;
    int method, scaling;
  } runs[] = {{"rda-answers.txt", "dunes-report.txt", 1, 1}, {"cca-answers.txt", "dunes-cca-report.txt", 2, 2}};
  const model::table dunes = model::parse_table(read_file(root + "/examples/dunes.txt"));
  for (const auto& run : runs) {
    const std::string cmd = "cd '" + root + "' && setsid -w '" + build + "/canordo' < examples/" +
                            run.answers + " > screen.txt 2> errors.txt";
    const int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0) << read_file(root + "/errors.txt");
    EXPECT_TRUE(ends_with(read_file(root + "/screen.txt"), closing_en)) << run.answers;
    EXPECT_EQ(read_file(root + "/errors.txt"), "");
    const std::string report = read_file(root + "/" + run.report);
    const model::run want = model::compute_run(dunes, run.method, 3, run.scaling);
    check::expect_report(report, want, run.scaling, 0, 2, run.answers);
  }
}

// The expected files of the run_ transcripts hold figures that were checked when the
// cases were written; they must keep agreeing with the model. The options are read
// back from each case's answers, which hold one valid answer per line.
TEST(scaling_transcripts, expected_reports_agree_with_the_model) {
  namespace fs = std::filesystem;
  const std::string source = std::string(__FILE__).substr(0, std::string(__FILE__).rfind("/tests/"));
  std::vector<fs::path> cases;
  for (const auto& entry : fs::directory_iterator(source + "/tests/e2e/cases"))
    if (entry.path().filename().string().rfind("run_", 0) == 0) cases.push_back(entry.path());
  ASSERT_FALSE(cases.empty());
  for (const fs::path& dir : cases) {
    const std::string name = dir.filename().string();
    std::ifstream in(dir / "stdin");
    std::vector<std::string> a;
    for (std::string l; std::getline(in, l);) a.push_back(l);
    ASSERT_GE(a.size(), 7u) << name;
    options o;
    std::size_t k = 0;
    o.lang = std::stoi(a[k++]);
    const bool to_file = std::stoi(a[k++]) == 2;
    const std::string report_file = to_file ? "expected.file." + a[k++] : "expected.stdout";
    const model::table t = model::parse_table(read_file((dir / a[k++]).string()));
    o.method = std::stoi(a[k++]);
    o.eigmethod = std::stoi(a[k++]);
    if (t.m > 0) o.compute = std::stoi(a[k++]);
    o.printlevel = std::stoi(a[k++]);
    o.scaling = std::stoi(a[k++]);
    const std::string report = read_file((dir / report_file).string());
    ASSERT_FALSE(report.empty()) << name;
    const model::run want = model::compute_run(t, o.method, o.compute, o.scaling);
    check::expect_report(report, want, o.scaling, o.printlevel, o.lang, name + ", " + check::describe(o));
  }
}

}  // namespace
