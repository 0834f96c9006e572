// A whole analysis called as a function, with no channel open: the result arrays
// against the independent model of the analyses, the faults it returns, and two
// analyses at once in two threads giving the bits of one.
#include "analysis/ordinate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <random>
#include <thread>
#include <vector>

#include "analysis/ordination_model.h"
#include "analysis/regression.h"
#include "analysis/steps.h"
#include "analysis/workspace.h"
#include "support/fixture_table.h"
#include "support/menu_numbers.h"
#include "support/test_support.h"

namespace {

// A data table as column-major arrays, the way another front end holds it.
struct columns {
  int n = 0, p = 0, m = 0;
  std::vector<double> y, x;
};

columns from_table(const model::table& t) {
  columns c{t.n, t.p, t.m, std::vector<double>(t.n * t.p), std::vector<double>(t.n * t.m)};
  for (int i = 0; i < t.n; ++i) {
    for (int j = 0; j < t.p; ++j) c.y[j * t.n + i] = t.y[i][j];
    for (int k = 0; k < t.m; ++k) c.x[k * t.n + i] = t.x[i][k];
  }
  return c;
}

ordination_input input_of(const columns& c, int method, int eigmethod, int compute, int scaling) {
  ordination_input in;
  in.n = c.n;
  in.p = c.p;
  in.m = c.m;
  in.y = c.y.data();
  in.ldy = c.n;
  in.x = c.x.data();
  in.ldx = c.n;
  in.method = method_no(method);
  in.eigmethod = route_no(eigmethod);
  in.compute = compute_no(compute);
  in.scaling = scaling_no(scaling);
  return in;
}

model::table dunes() {
  return model::parse_table(read_file(source_path("examples/dunes.txt")));
}

// got (rows x cols, column by column) equals the model's matrix up to the sign of each
// axis, to a relative 1e-9 of the largest element of the axis.
void expect_scores(const std::vector<double>& got, const model::matrix& want, int rows, int cols,
                   const std::string& what) {
  ASSERT_EQ(got.size(), static_cast<std::size_t>(rows) * cols) << what;
  for (int j = 0; j < cols; ++j) {
    double scale = 0, dot = 0;
    for (int i = 0; i < rows; ++i) {
      scale = std::max(scale, std::fabs(want[i][j]));
      dot += got[j * rows + i] * want[i][j];
    }
    const double sign = dot < 0 ? -1 : 1;
    for (int i = 0; i < rows; ++i)
      EXPECT_NEAR(sign * got[j * rows + i], want[i][j], 1e-9 * scale)
          << what << " (" << i + 1 << ", " << j + 1 << ")";
  }
}

void expect_values(const std::vector<double>& got, const std::vector<double>& want,
                   const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t j = 0; j < got.size(); ++j)
    EXPECT_NEAR(got[j], want[j], 1e-10 * std::fabs(want[0])) << what << " " << j + 1;
}

// The dune table, and two of its parts whose arrays take other shapes in a workspace
// shaped to the data: a wide one (4 sites, 6 species) and a tall one with more
// explanatory variables than species (2 species; the two variables and their product).
std::vector<std::pair<std::string, model::table>> shapes() {
  const model::table t = dunes();
  model::table wide = t, tall = t;
  wide.n = 4;
  wide.y.assign(t.y.begin() + 2, t.y.begin() + 6);
  wide.x.assign(t.x.begin() + 2, t.x.begin() + 6);
  tall.p = 2;
  tall.m = 3;
  for (int i = 0; i < t.n; ++i) {
    tall.y[i] = {t.y[i][2], t.y[i][4]};
    tall.x[i].push_back(t.x[i][0] * t.x[i][1]);
  }
  return {{"dunes", t}, {"4 sites of dunes", wide}, {"2 species of dunes, m = 3", tall}};
}

TEST(ordinate, every_method_route_and_scaling_agrees_with_the_model) {
  for (const auto& [name, t] : shapes()) {
  const columns c = from_table(t);
  for (int method : {1, 2})
    for (int eigmethod : {1, 2})
      for (int scaling : {1, 2}) {
        const std::string what = name + ", method " + std::to_string(method) + ", eigen " +
                                 std::to_string(eigmethod) + ", scaling " +
                                 std::to_string(scaling);
        const ordination_result r = ordinate(input_of(c, method, eigmethod, 3, scaling));
        const model::run want = model::compute_run(t, method, 3, scaling);
        ASSERT_FALSE(r.refused) << what;
        EXPECT_NEAR(r.total, want.total, 1e-12 * want.total) << what;
        ASSERT_TRUE(r.has_canonical && r.has_residual) << what;
        ASSERT_EQ(want.analyses.size(), 2u);
        const axis_set* sets[] = {&r.canonical, &r.residual};
        for (int k = 0; k < 2; ++k) {
          const axis_set& a = *sets[k];
          const model::analysis& m = want.analyses[k];
          const std::string which = what + (k == 0 ? ", canonical" : ", residual");
          ASSERT_EQ(a.naxes, m.naxes) << which;
          expect_values(a.eigval, m.eigval, which + " eigenvalue");
          const int q = a.naxes;
          if (method == 1) {
            expect_scores(a.species, m.u, t.p, q, which + " U");
            expect_values(a.lengths, m.lengths, which + " lengths");
            if (k == 0) {
              expect_scores(a.sites, m.sites, t.n, q, which + " F");
              expect_scores(a.sites_lc, m.z, t.n, q, which + " Z");
            } else {
              expect_scores(a.sites, m.z, t.n, q, which + " Z");
            }
          } else {
            expect_scores(a.species, m.species, t.p, q, which + " species");
            if (k == 0) {
              expect_scores(a.sites, m.sites, t.n, q, which + " sites");
              expect_scores(a.sites_lc, m.z, t.n, q, which + " lc sites");
            } else {
              expect_scores(a.sites, m.z, t.n, q, which + " sites");
            }
          }
          double s = 0;
          for (int j = 0; j < q; ++j) {
            s = s + a.eigval[j];
            EXPECT_EQ(a.cumulative[j], s) << which;
          }
          EXPECT_EQ(a.eigsum, s) << which;
        }
      }
  }
}

// The faults come back as values, with no message and no end of the run.
TEST(ordinate, refused_data_come_back_as_faults) {
  const struct {
    const char* what;
    int method, n, p, m;
    std::vector<double> y, x;  // column by column
    fault_kind kind;
    int object, variable;
    overflow_kind overflowed;
  } cases[] = {
      {"constant second X", 1, 3, 1, 2, {1, 2, 4}, {1, 2, 3, 5, 5, 5},
       fault_kind::variance_zero, 0, 2, overflow_kind::none},
      {"X too large to square", 1, 3, 1, 1, {1, 2, 4}, {1e200, 2e200, 3e200},
       fault_kind::not_finite, 0, 1, overflow_kind::variance_x},
      {"Y too large to square", 1, 3, 1, 0, {1e200, -1e200, 3e200}, {},
       fault_kind::not_finite, 0, 0, overflow_kind::total_rda},
      {"negative count", 2, 2, 2, 0, {1, 2, 3, -4}, {}, fault_kind::negative_value, 2, 2,
       overflow_kind::none},
      {"empty row", 2, 2, 2, 0, {0, 2, 0, 4}, {}, fault_kind::empty_row, 1, 0,
       overflow_kind::none},
      {"empty column", 2, 2, 2, 0, {1, 2, 0, 0}, {}, fault_kind::empty_column, 0, 2,
       overflow_kind::none},
      {"row sum overflows", 2, 2, 2, 0, {1e308, 1, 1e308, 1}, {}, fault_kind::not_finite, 1, 0,
       overflow_kind::table_sum},
      {"one object", 1, 1, 1, 0, {1}, {}, fault_kind::bad_counts, 0, 0, overflow_kind::none},
  };
  for (const auto& t : cases) {
    ordination_input in;
    in.n = t.n;
    in.p = t.p;
    in.m = t.m;
    in.y = t.y.data();
    in.ldy = t.n;
    in.x = t.x.data();
    in.ldx = t.n;
    in.method = method_no(t.method);
    const ordination_result r = ordinate(in);
    EXPECT_EQ(r.refused.kind, t.kind) << t.what;
    EXPECT_EQ(r.refused.object, t.object) << t.what;
    EXPECT_EQ(r.refused.variable, t.variable) << t.what;
    EXPECT_EQ(r.refused.what, t.overflowed) << t.what;
  }
}

// Arrays of 2^44 values each, beyond any address space: a fault, before y is read.
TEST(ordinate, arrays_beyond_any_memory_come_back_as_a_fault) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer ends the process on an allocation that large";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer ends the process on an allocation that large";
#endif
#endif
  const std::vector<double> y{1};
  ordination_input in;
  in.n = in.p = 1 << 22;
  in.y = y.data();
  in.ldy = in.n;
  const ordination_result r = ordinate(in);
  EXPECT_EQ(r.refused.kind, fault_kind::out_of_memory);
  EXPECT_TRUE(r.qbar.empty());
  EXPECT_FALSE(r.has_residual);
}

// The fixture tables as the engine's input, with column drop_x (from 1) of x left out.
columns from_fixtures(const fixture_table& y, const fixture_table& x, int drop_x = 0) {
  columns c;
  c.n = y.n;
  c.p = y.cols;
  c.m = drop_x ? x.cols - 1 : x.cols;
  c.y = y.v;
  for (int k = 0; k < x.cols; ++k)
    if (k + 1 != drop_x) c.x.insert(c.x.end(), x.v.begin() + k * x.n, x.v.begin() + (k + 1) * x.n);
  return c;
}

// varechem with N + P added: the sum is left out, and the analysis is vegan's and that
// of varechem itself.
TEST(ordinate, collinear_explanatory_variables_are_left_out_as_peers_do) {
  const fixture_table spec = read_fixture("varespec.csv"), chem = read_fixture("varechem_np.csv");
  ASSERT_EQ(chem.header.back(), "NplusP");
  const columns with = from_fixtures(spec, chem), without = from_fixtures(spec, chem, 15);
  for (int method : {1, 2}) {
    const char* prefix = method == 1 ? "rda_vare_np" : "cca_vare_np";
    const ordination_result r = ordinate(input_of(with, method, 1, 3, 1));
    const ordination_result plain = ordinate(input_of(without, method, 1, 3, 1));
    ASSERT_FALSE(r.refused) << prefix;
    ASSERT_EQ(r.left_out.size(), 1u) << prefix;
    // One of N, P and N + P goes: the one the pivoting meets last.
    const int out = r.left_out[0];
    EXPECT_TRUE(out == 1 || out == 2 || out == 15) << prefix << ": left out " << out;
    // The eigenvalue file: analysis, axis, name, eigenvalue.
    std::vector<double> canonical, residual;
    std::istringstream in(read_file(fixture_path(prefix + std::string("_eigenvalues.csv"))));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      const double value = std::strtod(line.substr(line.rfind(',') + 1).c_str(), nullptr);
      (line.rfind("\"canonical\"", 0) == 0 ? canonical : residual).push_back(value);
    }
    ASSERT_EQ(r.canonical.naxes, static_cast<int>(canonical.size())) << prefix;
    for (int j = 0; j < r.canonical.naxes; ++j) {
      EXPECT_NEAR(r.canonical.eigval[j], canonical[j], 1e-9 * canonical[0]) << prefix << " axis " << j + 1;
      EXPECT_NEAR(r.canonical.eigval[j], plain.canonical.eigval[j], 1e-11 * canonical[0]) << prefix;
    }
    for (int j = 0; j < 5; ++j)
      EXPECT_NEAR(r.residual.eigval[j], residual[j], 1e-9 * residual[0]) << prefix << " residual " << j + 1;
    EXPECT_TRUE(plain.left_out.empty());
  }
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool same_bits(const ordination_result& a, const ordination_result& b) {
  const axis_set* as[] = {&a.canonical, &a.residual};
  const axis_set* bs[] = {&b.canonical, &b.residual};
  for (int k = 0; k < 2; ++k)
    if (as[k]->naxes != bs[k]->naxes || !same_bits(as[k]->eigval, bs[k]->eigval) ||
        !same_bits(as[k]->species, bs[k]->species) || !same_bits(as[k]->sites, bs[k]->sites) ||
        !same_bits(as[k]->sites_lc, bs[k]->sites_lc))
      return false;
  return a.total == b.total && same_bits(a.qbar, b.qbar);
}

// Two analyses of larger tables (past the kernels' small-order paths) at once: each
// gives the bits it gives alone.
TEST(ordinate, two_analyses_at_once_give_the_bits_of_one) {
  const int n = 160, p = 120, m = 12;
  columns c{n, p, m, std::vector<double>(n * p), std::vector<double>(n * m)};
  unsigned s = 12345;
  auto next = [&] {
    s = s * 1103515245u + 12345u;
    return static_cast<double>((s >> 8) % 1000) / 100.0;
  };
  for (double& v : c.y) v = next() < 7 ? 0 : next();
  for (double& v : c.x) v = next();
  for (int i = 0; i < n; ++i) c.y[i] += 1;  // no empty row
  for (int j = 0; j < p; ++j) c.y[j * n] += 1;  // no empty column
  for (int eigmethod : {1, 2}) {
    const ordination_input rda = input_of(c, 1, eigmethod, 3, 2);
    const ordination_input cca = input_of(c, 2, eigmethod, 3, 1);
    const ordination_result rda_alone = ordinate(rda), cca_alone = ordinate(cca);
    ASSERT_FALSE(rda_alone.refused);
    ASSERT_FALSE(cca_alone.refused);
    for (int round = 0; round < 3; ++round) {
      ordination_result rda_both, cca_both;
      std::thread a([&] { rda_both = ordinate(rda); });
      std::thread b([&] { cca_both = ordinate(cca); });
      a.join();
      b.join();
      EXPECT_TRUE(same_bits(rda_both, rda_alone)) << "eigen " << eigmethod << ", round " << round;
      EXPECT_TRUE(same_bits(cca_both, cca_alone)) << "eigen " << eigmethod << ", round " << round;
    }
  }
}

// The n x cols block of a (leading dimension ld) equals got (leading dimension rows),
// bit for bit.
void expect_same_bits(const std::vector<double>& got, const double* a, int rows, int cols,
                      int ld, const std::string& what) {
  ASSERT_EQ(got.size(), static_cast<std::size_t>(rows) * cols) << what;
  if (got.empty()) return;
  for (int j = 0; j < cols; ++j)
    EXPECT_EQ(std::memcmp(got.data() + static_cast<std::size_t>(j) * rows,
                          a + static_cast<std::size_t>(j) * ld, rows * sizeof(double)),
              0)
        << what << ", column " << j + 1;
}

// The console's choice: kernels that fail go through the run policy.
struct through_policy : ordination_observer {
  kernel_failures failures() const override { return kernel_failures::through_policy; }
};

// Writes down each step it is told of; stops at collinear variables when asked to.
struct recording_observer : ordination_observer {
  bool go_on = true;
  std::vector<std::string> steps;
  void prepared(const workspace& w, const ordination_result& r) override {
    steps.push_back("prepared " + std::to_string(r.total == w.total));
  }
  bool collinear(const std::vector<int>& found) override {
    std::string s = "collinear";
    for (int k : found) s += " " + std::to_string(k);
    steps.push_back(s);
    return go_on;
  }
  void regressed(const workspace&, const ordination_result& r, int kept) override {
    steps.push_back("regressed " + std::to_string(r.left_out.size()) + " " + std::to_string(kept));
  }
  void analysis_starting(axis_kind kind, int kept) override {
    steps.push_back(std::string(kind == axis_kind::canonical ? "canonical" : "residual") +
                    " starts " + std::to_string(kept));
  }
  void analysis_done(const workspace& w, const axis_view& a) override {
    steps.push_back(std::string(a.kind == axis_kind::canonical ? "canonical" : "residual") +
                    " done " + std::to_string(a.naxes) + " " +
                    std::to_string(a.eigsum == w.eigsum));
  }
};

// The observer is told of every step in the order of the run, with the result filled up
// to it; collinear variables are left out when it says go on, and the run ends with a
// singular matrix, no analysis run, when it says stop. X3 = X1 + X2: X2 goes (RDA), X3
// once weighted by the rows (CCA).
TEST(ordinate_steps, tell_the_observer_of_each_step_in_order) {
  const model::table t = model::parse_table(
      "5 3 3\n1 4 0 0.5 4 4.5\n3 1 2 1 0 1\n0 2 5 3.5 1 4.5\n2 2 2 2 7 9\n6 0 1 1.5 2 3.5\n");
  const columns c = from_table(t);
  const struct {
    int method, compute;
    bool go_on;
    std::vector<std::string> steps;
    fault_kind refused;
  } cases[] = {
      {1, 3, true,
       {"prepared 1", "collinear 2", "regressed 1 2", "canonical starts 2", "canonical done 2 1",
        "residual starts 2", "residual done 2 1"},
       fault_kind::none},
      {2, 2, true,
       {"prepared 1", "collinear 3", "regressed 1 2", "residual starts 2", "residual done 2 1"},
       fault_kind::none},
      {1, 3, false, {"prepared 1", "collinear 2"}, fault_kind::singular_matrix},
  };
  for (const auto& k : cases) {
    static workspace w;
    if (!w.storage && !workspace_allocate(w, 100)) FAIL() << "no workspace";
    for (int j = 0; j < c.p; ++j) std::copy_n(&c.y[j * c.n], c.n, w.y + j * 100);
    for (int m = 0; m < c.m; ++m) std::copy_n(&c.x[m * c.n], c.n, w.x + m * 100);
    recording_observer seen;
    seen.go_on = k.go_on;
    ordination_result r;
    ordinate_steps(w, input_of(c, k.method, 1, k.compute, 1), seen, r);
    EXPECT_EQ(seen.steps, k.steps) << "method " << k.method << ", compute " << k.compute;
    EXPECT_EQ(r.refused.kind, k.refused);
    if (k.go_on) {
      const ordination_result alone = ordinate(input_of(c, k.method, 1, k.compute, 1));
      EXPECT_TRUE(same_bits(r, alone)) << "method " << k.method;
      EXPECT_EQ(r.left_out, std::vector<int>{k.method == 1 ? 2 : 3});
    }
  }
}

// Where the numbers are stored does not change them: ordinate(), in arrays shaped to the
// data, gives the bits of the console's steps in a workspace at a capacity (100) for
// every array, on tall, wide and square tables, with more explanatory variables than
// species too, by both methods, both routes and both scalings.
TEST(ordinate, arrays_shaped_to_the_data_give_the_bits_of_a_workspace_at_capacity) {
  constexpr int capacity = 100;
  static workspace w;
  if (!w.storage && !workspace_allocate(w, capacity)) FAIL() << "no workspace";
  std::mt19937 random(7);
  const struct {
    int n, p, m;
  } shapes[] = {{12, 5, 7}, {6, 15, 3}, {9, 9, 2}, {30, 4, 2}, {5, 40, 4}, {8, 3, 0}};
  for (const auto& shape : shapes) {
    const int n = shape.n, p = shape.p, m = shape.m;
    columns c{n, p, m, std::vector<double>(n * p), std::vector<double>(n * m)};
    for (double& v : c.y) v = double(random() % 6);
    for (int i = 0; i < n; ++i) c.y[i] += 1;  // no empty row
    for (int j = 0; j < p; ++j) c.y[j * n] += 1;  // no empty column
    for (double& v : c.x) v = double(random() % 1000) / 100;
    for (int method : {1, 2})
      for (int eigmethod : {1, 2})
        for (int scaling : {1, 2}) {
          const std::string what = std::to_string(n) + " x " + std::to_string(p) + ", m " +
                                   std::to_string(m) + ", method " + std::to_string(method) +
                                   ", eigen " + std::to_string(eigmethod) + ", scaling " +
                                   std::to_string(scaling);
          const ordination_result r = ordinate(input_of(c, method, eigmethod, 3, scaling));
          ASSERT_FALSE(r.refused) << what;

          // The whole sequence in the workspace at capacity, as the console runs it.
          for (int j = 0; j < p; ++j) std::copy_n(&c.y[j * n], n, w.y + j * capacity);
          for (int k = 0; k < m; ++k) std::copy_n(&c.x[k * n], n, w.x + k * capacity);
          through_policy console;
          ordination_result steps;
          ordinate_steps(w, input_of(c, method, eigmethod, 3, scaling), console, steps);
          ASSERT_FALSE(steps.refused) << what;
          EXPECT_TRUE(same_bits(steps, r)) << what << ": ordinate_steps at capacity";
          EXPECT_TRUE(same_bits(steps.xstd, r.xstd)) << what;
          EXPECT_EQ(steps.left_out, r.left_out) << what;

          for (int j = 0; j < p; ++j) std::copy_n(&c.y[j * n], n, w.y + j * capacity);
          for (int k = 0; k < m; ++k) std::copy_n(&c.x[k * n], n, w.x + k * capacity);
          ASSERT_FALSE(prepare(method_no(method), n, p, m, w)) << what;
          expect_same_bits(r.qbar, w.qbar, n, p, capacity, what + ": Q-bar");
          std::vector<int> left_out;
          int kept = 0;
          ASSERT_FALSE(regression_leaving_out(n, p, m, w, left_out, kept,
                                              [](const std::vector<int>&) { return true; },
                                              kernel_failures::through_policy));
          int maxcanon = 0, maxnoncanon = 0;
          axis_counts(method_no(method), n, p, m, maxcanon, maxnoncanon);
          const axis_set* sets[] = {&r.canonical, &r.residual};
          for (int kind : {1, 2}) {
            if (kind == 1 && kept == 0) continue;
            const axis_set& a = *sets[kind - 1];
            const std::string which = what + (kind == 1 ? ", canonical" : ", residual");
            int naxes = kind == 1 ? maxcanon : maxnoncanon, positive = 0;
            const double* analysed = kind == 1 ? w.yhat : w.yres;
            ASSERT_FALSE(analyse(method_no(method), route_no(eigmethod), eigen_threshold::fixed, scaling_no(scaling),
                                 kind_no(kind), n, p, analysed, naxes,
                                 positive, w, kernel_failures::through_policy))
                << which;
            ASSERT_EQ(a.naxes, naxes) << which;
            expect_same_bits(a.eigval, w.eigval, naxes, 1, naxes, which + ": eigenvalues");
            expect_same_bits(a.species, method == 1 ? w.u : w.f, p, naxes, capacity,
                             which + ": species");
            const double* sites = kind == 2 ? w.z : method == 1 ? w.f : w.inverse;
            expect_same_bits(a.sites, sites, n, naxes, capacity, which + ": sites");
            if (kind == 1) expect_same_bits(a.sites_lc, w.z, n, naxes, capacity, which + ": lc");
          }
        }
  }
}

}  // namespace
