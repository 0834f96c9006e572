// Covariables: the analysis of Y ~ X + Condition(Z) equals vegan's (tests/fixtures/vegan,
// make_partial_fixtures.R): the total, the inertia of the conditions, and the constrained
// and residual eigenvalues, for RDA and CCA on dune (Z the number A1, X two factors) and
// mite (Z the factor Topo, X two numbers).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/ordinate.h"
#include "support/fixture_table.h"
#include "support/menu_numbers.h"

namespace {

// The rows of a results fixture for one model, by column name.
std::vector<std::map<std::string, std::string>> rows_of(const std::string& file, const std::string& model) {
  std::istringstream in(read_file(fixture_path(file)));
  std::string line;
  // The header line is taken off first, so the loop below sees data rows only and the column names
  // become the keys of each row.
  std::getline(in, line);
  const std::vector<std::string> head = split_csv(line);
  std::vector<std::map<std::string, std::string>> rows;
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = split_csv(line);
    // The first column holds the model name. A name that matches nothing gives an empty result, so
    // a caller that indexes the rows has to check their number first.
    if (cells[0] != model) continue;
    std::map<std::string, std::string> row;
    // Stops at the shorter of the two lines: a column missing from a short row gets no key, and
    // at() then throws instead of handing back an empty value.
    for (std::size_t k = 0; k < head.size() && k < cells.size(); ++k) row[head[k]] = cells[k];
    rows.push_back(row);
  }
  return rows;
}

double number(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

}  // namespace

TEST(partial, equals_vegan_on_dune_and_mite) {
  for (const char* data : {"dune", "mite"}) {
    const fixture_table y = read_fixture(std::string(data) + ".csv");
    const fixture_table x = read_fixture(std::string("partial_") + data + "_x.csv");
    const fixture_table z = read_fixture(std::string("partial_") + data + "_z.csv");
    // The input takes its row count from Y alone, so X and Z must have as many rows for their
    // columns to line up with it.
    ASSERT_EQ(x.n, y.n);
    ASSERT_EQ(z.n, y.n);
    for (int method : {1, 2}) {
      const std::string model = std::string(method == 1 ? "rda_" : "cca_") + data;
      SCOPED_TRACE(model);
      ordination_input in;
      in.n = y.n, in.p = y.cols, in.m = x.cols;
      // The input holds pointers into the fixtures' vectors, stored column by column with n as the
      // leading dimension; the tables must stay alive until ordinate returns.
      in.y = y.v.data(), in.ldy = y.n, in.x = x.v.data(), in.ldx = x.n;
      in.z = z.v.data(), in.ldz = z.n, in.c = z.cols;
      in.method = method_no(method);
      // Limits far above the number of axes here, since the sums at the end need every axis: one
      // cut off would leave the parts short of the total.
      in.maxcanon = 1000, in.maxnoncanon = 1000;
      const ordination_result r = ordinate(in);
      ASSERT_EQ(r.refused.kind, fault_kind::none);
      const auto inertia = rows_of("partial_inertia.csv", model);
      ASSERT_EQ(inertia.size(), 1u);
      const double total = number(inertia[0].at("total")), conditional = number(inertia[0].at("conditional"));
      // Tolerances scale with the total, not with the figure compared: for a total of 50 each may
      // differ by 5e-9, so an eigenvalue near zero is not held to digits that rounding has taken.
      EXPECT_NEAR(r.total, total, 1e-10 * total);
      EXPECT_NEAR(r.conditional, conditional, 1e-10 * total);
      std::vector<double> canonical, residual;
      // File order is kept, so the k-th row of each kind is compared with axis k; any label other
      // than canonical counts as residual.
      for (const auto& row : rows_of("partial_eigenvalues.csv", model))
        (row.at("analysis") == "canonical" ? canonical : residual).push_back(number(row.at("eigenvalue")));
      ASSERT_TRUE(r.has_canonical);
      ASSERT_TRUE(r.has_residual);
      // More axes than vegan lists are accepted, but the second loop below requires each extra
      // canonical one to be zero within the tolerance.
      ASSERT_GE(r.canonical.naxes, static_cast<int>(canonical.size()));
      for (std::size_t k = 0; k < canonical.size(); ++k)
        EXPECT_NEAR(r.canonical.eigval[k], canonical[k], 1e-10 * total) << "canonical " << k + 1;
      for (int k = static_cast<int>(canonical.size()); k < r.canonical.naxes; ++k)
        EXPECT_NEAR(r.canonical.eigval[k], 0.0, 1e-10 * total) << "canonical " << k + 1;
      ASSERT_GE(r.residual.naxes, static_cast<int>(residual.size()));
      for (std::size_t k = 0; k < residual.size(); ++k)
        EXPECT_NEAR(r.residual.eigval[k], residual[k], 1e-10 * total) << "residual " << k + 1;
      // The three parts make the total.
      double constrained = 0, unconstrained = 0;
      for (int k = 0; k < r.canonical.naxes; ++k) constrained += r.canonical.eigval[k];
      for (int k = 0; k < r.residual.naxes; ++k) unconstrained += r.residual.eigval[k];
      EXPECT_NEAR(constrained, number(inertia[0].at("constrained")), 1e-10 * total);
      // Ten times wider than the other tolerances, as this sum gathers the rounding of all the
      // axes.
      EXPECT_NEAR(r.conditional + constrained + unconstrained, total, 1e-9 * total);
    }
  }
}

// Without covariables nothing changes; a constant covariable is refused.
TEST(partial, no_covariables_is_the_plain_analysis_and_a_constant_one_is_refused) {
  const fixture_table y = read_fixture("dune.csv");
  const fixture_table x = read_fixture("partial_dune_x.csv");
  ordination_input in;
  in.n = y.n, in.p = y.cols, in.m = x.cols;
  in.y = y.v.data(), in.ldy = y.n, in.x = x.v.data(), in.ldx = x.n;
  in.method = ordination_method::cca;
  const ordination_result plain = ordinate(in);
  ASSERT_EQ(plain.refused.kind, fault_kind::none);
  EXPECT_EQ(plain.conditional, 0.0);
  // A constant column becomes all zeros once its mean is removed, weighted or not, so its
  // cross-product cannot be inverted.
  std::vector<double> ones(static_cast<std::size_t>(y.n), 1.0);
  // Only the covariable fields change from the accepted run above, so the refusal can come from
  // nothing else.
  in.z = ones.data(), in.ldz = y.n, in.c = 1;
  EXPECT_EQ(ordinate(in).refused.kind, fault_kind::singular_matrix);
}
