// Properties that the printed scores must have whatever the data, checked on the
// report of whole runs: the check records of the RDA and PCA scalings, the
// transition formulas of CA and CCA, the canonical scores as linear combinations of
// the explanatory variables, and the agreement of the two eigen methods.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/ordination_model.h"
#include "report/report_check.h"
#include "report/run_answers.h"
#include "support/run_program.h"

namespace {

using check::line;
using check::options;
using model::matrix;

const std::string dunes =
    "10 6 2   dune meadows\n"
    " 5  0  2  8  0  1   1  2.8\n"
    " 3  0  4  6  1  0   1  3.5\n"
    " 2  1  5  4  2  0   2  4.3\n"
    " 0  2  4  2  3  1   2  4.2\n"
    " 1  4  3  0  5  2   3  6.3\n"
    " 0  5  1  1  6  3   4  4.0\n"
    " 0  6  0  0  4  5   4  5.8\n"
    " 2  3  2  3  2  2   3  5.7\n"
    " 4  1  3  7  0  0   1  4.0\n"
    " 0  7  1  0  5  6   5  11.5\n";
// Wide: fewer objects than variables.
const std::string wide =
    "5 7 1   wide\n"
    "4 0 2 6 1 0 3   2.0\n"
    "1 5 0 2 3 4 0   3.5\n"
    "0 3 6 1 0 2 5   1.0\n"
    "6 1 1 0 4 3 2   6.0\n"
    "2 2 3 4 2 1 1   4.5\n";
const std::string wide_no_x =
    "5 7 0   wide, no explanatory variable\n"
    "4 0 2 6 1 0 3\n"
    "1 5 0 2 3 4 0\n"
    "0 3 6 1 0 2 5\n"
    "6 1 1 0 4 3 2\n"
    "2 2 3 4 2 1 1\n";

struct printed_analysis {
  std::string text;  // the report after the banner
  int naxes;
};

// The report of one run and the number of axes of each of its analyses, in order.
std::vector<printed_analysis> analyses_of(const std::string& tag, const std::string& data, const options& o) {
  const model::table t = model::parse_table(data);
  const run_result r = run_program("scal_" + tag, check::answers(o, t.m > 0), {{"data.txt", data}}, "report.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  const model::run want = model::compute_run(t, o.method, o.compute, o.scaling);
  std::vector<printed_analysis> out;
  for (const model::analysis& a : want.analyses) {
    const check::words& banner = a.kind == 1 ? (o.method == 1 ? check::canonical_rda : check::canonical_cca)
                                             : t.m > 0 ? check::residuals : o.method == 1 ? check::pca : check::ca;
    out.push_back({check::section(r.report, line(banner, o.lang).substr(1)), a.naxes});
    EXPECT_FALSE(out.back().text.empty()) << check::describe(o);
  }
  return out;
}

std::vector<double> column_sums_of_squares(const matrix& a) {
  std::vector<double> s(a.empty() ? 0 : a[0].size());
  for (const auto& row : a)
    for (std::size_t j = 0; j < row.size(); ++j) s[j] += row[j] * row[j];
  return s;
}

// The largest residual of the least-squares fit of each column of s on a constant
// and the columns of x, relative to the size of the column (0 when s lies in the
// space that x spans).
double misfit_on_x(const matrix& s, const matrix& x) {
  const int n = static_cast<int>(s.size()), m = static_cast<int>(x[0].size()), q = static_cast<int>(s[0].size());
  matrix a = model::zeros(n, m + 1);
  for (int i = 0; i < n; ++i) {
    a[i][0] = 1;
    for (int k = 0; k < m; ++k) a[i][k + 1] = x[i][k];
  }
  const matrix at = model::transpose(a, m + 1);
  const matrix coef = model::solve(model::product(at, a, n, m + 1), model::product(at, s, n, q), m + 1, q);
  const matrix fit = model::product(a, coef, m + 1, q);
  double worst = 0;
  for (int j = 0; j < q; ++j) {
    double size = 0;
    for (int i = 0; i < n; ++i) size = std::max(size, std::fabs(s[i][j]));
    for (int i = 0; i < n; ++i) worst = std::max(worst, std::fabs(s[i][j] - fit[i][j]) / std::max(size, 1.0));
  }
  return worst;
}

// Scaling 1 keeps unit eigenvectors and gives object scores whose variances are the
// eigenvalues; scaling 2 gives eigenvectors of squared length lambda and object
// scores of variance 1. The printed records must also be those of the printed U.
TEST(scalerda_report, check_records_follow_the_scaling) {
  const struct {
    const char* name;
    const std::string* data;
    int compute;
  } tables[] = {{"dunes", &dunes, 3}, {"wide", &wide, 3}, {"wide pca", &wide_no_x, 3}};
  int count = 0;
  for (const auto& t : tables)
    for (int eigmethod : {1, 2})
      for (int scaling : {1, 2}) {
        options o;
        o.eigmethod = eigmethod;
        o.scaling = scaling;
        o.lang = 1 + count % 2;
        const std::string what = std::string(t.name) + ", " + check::describe(o);
        const model::table tab = model::parse_table(*t.data);
        for (const printed_analysis& a : analyses_of("rda_records_" + std::to_string(count++), *t.data, o)) {
          const int q = a.naxes;
          ASSERT_GT(q, 0) << what;
          const bool canonical = a.text.find(line(check::object_z, o.lang)) != std::string::npos;
          const std::vector<double> lambda =
              check::read_row(a.text, line(canonical ? check::canonical_eigenvalues : check::noncanonical_eigenvalues, o.lang), q);
          const std::vector<double> ones(static_cast<std::size_t>(q), 1.0);
          std::vector<double> root;
          for (double v : lambda) root.push_back(std::sqrt(v));
          const std::vector<double> sums = check::read_row(a.text, line(check::sums_of_squares, o.lang), q);
          check::expect_near(sums, scaling == 1 ? ones : lambda, what + ": sums of squares", 2);
          check::expect_near(check::read_row(a.text, line(check::lengths, o.lang), q), scaling == 1 ? ones : root,
                             what + ": lengths", 2);
          check::expect_near(check::read_row(a.text, line(check::variances, o.lang), q, canonical ? 2 : 1),
                             scaling == 1 ? lambda : ones, what + ": variances of Z", 2);

          const matrix u = check::read_matrix(
              a.text, line(scaling == 1 ? check::u_scaling1 : check::u_scaling2, o.lang), tab.p, q);
          const std::vector<double> printed = column_sums_of_squares(u);
          for (int j = 0; j < q; ++j)  // each printed element carries up to 5e-6 of rounding
            EXPECT_NEAR(printed[j], sums[j], 1e-5 * tab.p * std::max(1.0, std::sqrt(sums[j]))) << what;
          if (canonical) {
            const matrix z = check::read_matrix(a.text, line(check::object_z, o.lang), tab.n, q);
            EXPECT_LT(misfit_on_x(z, tab.x), 2e-5) << what << ": Z is not a combination of X";
          }
        }
      }
}

// Weighted averages: row i of the result is sum_k w(i, k) s(k) / sum_k w(i, k).
matrix weighted_averages(const matrix& w, const matrix& s) {
  matrix out = model::zeros(static_cast<int>(w.size()), static_cast<int>(s[0].size()));
  for (std::size_t i = 0; i < w.size(); ++i) {
    double total = 0;
    for (std::size_t k = 0; k < s.size(); ++k) {
      total += w[i][k];
      for (std::size_t j = 0; j < s[0].size(); ++j) out[i][j] += w[i][k] * s[k][j];
    }
    for (double& v : out[i]) v /= total;
  }
  return out;
}

// Scaling 1 puts each site at the centroid of its species (the weighted average of
// the species scores with the site's frequencies); scaling 2 puts each species at
// the centroid of the sites, in CA of the site scores, in CCA of the site scores that
// are combinations of X. The canonical site scores Z lie in the space of X.
TEST(scalecca_report, sites_and_species_at_centroids) {
  const struct {
    const char* name;
    const std::string* data;
  } tables[] = {{"dunes", &dunes}, {"wide", &wide}, {"wide ca", &wide_no_x}};
  int count = 0;
  for (const auto& t : tables)
    for (int eigmethod : {1, 2})
      for (int scaling : {1, 2}) {
        options o;
        o.method = 2;
        o.eigmethod = eigmethod;
        o.scaling = scaling;
        o.compute = 1;
        o.lang = 1 + count % 2;
        const std::string what = std::string(t.name) + ", " + check::describe(o);
        const model::table tab = model::parse_table(*t.data);
        const printed_analysis a = analyses_of("cca_centroids_" + std::to_string(count++), *t.data, o)[0];
        const int q = a.naxes;
        ASSERT_GT(q, 0) << what;
        const bool canonical = tab.m > 0;
        const matrix species = check::read_matrix(
            a.text, line(scaling == 1 ? check::species_v : check::species_fhat, o.lang), tab.p, q);
        const check::words& site = scaling == 1 ? check::sites_f : check::sites_vhat;
        const matrix sites = check::read_matrix(a.text, line(site, o.lang), tab.n, q);
        const std::vector<double> same(static_cast<std::size_t>(q), 1.0);
        if (scaling == 1) {
          check::expect_matrix(sites, weighted_averages(tab.y, species), q, same, what + ": sites at centroids", 2);
        } else {
          const matrix centroids = canonical ? check::read_matrix(a.text, line(check::site_z, o.lang), tab.n, q) : sites;
          check::expect_matrix(species, weighted_averages(model::transpose(tab.y, tab.p), centroids), q, same,
                               what + ": species at centroids", 2);
        }
        if (canonical) {
          const matrix z = check::read_matrix(a.text, line(check::site_z, o.lang), tab.n, q);
          EXPECT_LT(misfit_on_x(z, tab.x), 2e-5) << what << ": Z is not a combination of X";
        } else {
          EXPECT_EQ(a.text.find(line(check::site_z, o.lang)), std::string::npos) << what;
          const std::string once = "\n" + line(site, o.lang) + "\n";
          EXPECT_EQ(a.text.find(once, a.text.find(once) + 1), std::string::npos) << what << ": sites twice";
        }
      }
}

// Householder and SVD give the same report, every axis up to its sign.
TEST(scaling_report, both_eigen_methods_agree_up_to_axis_signs) {
  const struct {
    const char* name;
    const std::string* data;
  } tables[] = {{"dunes", &dunes}, {"wide", &wide}, {"wide no x", &wide_no_x}};
  int count = 0;
  for (const auto& t : tables)
    for (int method : {1, 2})
      for (int scaling : {1, 2}) {
        options o;
        o.method = method;
        o.scaling = scaling;
        o.printlevel = 3;
        const model::table tab = model::parse_table(*t.data);
        const model::run shape = model::compute_run(tab, method, 3, scaling);
        o.eigmethod = 1;
        const auto householder = analyses_of("methods_h" + std::to_string(count), *t.data, o);
        o.eigmethod = 2;
        const auto svd = analyses_of("methods_s" + std::to_string(count++), *t.data, o);
        ASSERT_EQ(householder.size(), svd.size());
        for (std::size_t k = 0; k < svd.size(); ++k) {
          const std::string what = std::string(t.name) + ", " + check::describe(o) + ", analysis " + std::to_string(k + 1);
          const model::analysis& a = shape.analyses[k];
          ASSERT_EQ(householder[k].naxes, svd[k].naxes);
          const int q = a.naxes;
          std::vector<double> sign;
          for (const check::block& b : check::score_blocks(shape, a, scaling, o.printlevel, o.lang)) {
            const int rows = static_cast<int>(b.want.size());
            const matrix h = check::read_matrix(householder[k].text, b.heading, rows, q, b.occurrence);
            const matrix s = check::read_matrix(svd[k].text, b.heading, rows, q, b.occurrence);
            if (sign.empty()) sign = check::axis_signs(s, h, q);
            check::expect_matrix(s, h, q, sign, what + ":" + b.heading, 2);
          }
          const std::string eig = line(a.kind == 1 ? check::canonical_eigenvalues : check::noncanonical_eigenvalues, o.lang);
          check::expect_near(check::read_row(svd[k].text, eig, q), check::read_row(householder[k].text, eig, q), what, 2);
        }
      }
}

}  // namespace
