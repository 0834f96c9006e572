// The report written from the engine's result (report_result) is, byte for byte, the one
// the analysis writes as it computes (report_whole_run, at print level 0, in a square
// workspace as the console program's): for every method, route, computation, scaling and
// language on the shipped table, and on tables that the result holds in other shapes:
// taller and wider than this build's capacity, with a collinear explanatory variable,
// and without any positive eigenvalue.
#include "report/opening.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "analysis/ordinate.h"
#include "analysis/ordination_model.h"
#include "analysis/workspace.h"
#include "console/dialogue.h"
#include "report/run_report.h"
#include "support/menu_numbers.h"
#include "support/recording_policy.h"
#include "support/test_support.h"
#include "textio/sink.h"

namespace {

const std::string data_name = "data.txt";

std::string padded_name() {
  std::string padded = data_name;
  padded.resize(79, ' ');
  return padded;
}

// The report written into a string by write().
template <class Write>
std::string report_of(Write write) {
  string_sink report;
  write(report);
  return report.text;
}

struct choice {
  int lang, method, eigmethod, compute, scaling;  // compute 0: the table without X
};

std::string as_computed(const model::table& t, int m, const choice& c) {
  workspace w;
  EXPECT_TRUE(workspace_allocate(w, std::max(t.n, t.p)));
  for (int i = 0; i < t.n; ++i) {
    for (int j = 0; j < t.p; ++j) w.y[j * w.ld + i] = t.y[i][j];
    for (int k = 0; k < m; ++k) w.x[k * w.ld + i] = t.x[i][k];
  }
  options o;
  o.lang = c.lang;
  o.method = c.method;
  o.eigmethod = c.eigmethod;
  o.compute = m > 0 ? c.compute : 3;
  o.printlevel = 0;
  o.scaling = c.scaling;
  const run_settings s = settings_of(o);
  recording_policy pauses;  // the pause over collinear variables goes on
  const std::string text = report_of([&](line_sink& out) { EXPECT_FALSE(report_whole_run(out, padded_name(), s, t.n, t.p, m, w)); });
  workspace_free(w);
  return text;
}

std::string from_result(const model::table& t, int m, const choice& c) {
  std::vector<double> y(static_cast<std::size_t>(t.n) * t.p), x(static_cast<std::size_t>(t.n) * m);
  for (int i = 0; i < t.n; ++i) {
    for (int j = 0; j < t.p; ++j) y[static_cast<std::size_t>(j) * t.n + i] = t.y[i][j];
    for (int k = 0; k < m; ++k) x[static_cast<std::size_t>(k) * t.n + i] = t.x[i][k];
  }
  ordination_input in;
  in.n = t.n, in.p = t.p, in.m = m;
  in.y = y.data(), in.ldy = t.n;
  in.x = x.data(), in.ldx = t.n;
  in.method = method_no(c.method), in.eigmethod = route_no(c.eigmethod);
  in.compute = compute_no(m > 0 ? c.compute : 3);
  in.scaling = scaling_no(c.scaling);
  const ordination_result r = ordinate(in);
  EXPECT_EQ(r.refused.kind, fault_kind::none);
  return report_of([&](line_sink& out) { report_result(out, c.lang, in.method, in.scaling, padded_name(), t.n, t.p, m, r); });
}

// Counts between 0 and 9 drawn from a fixed sequence, every row and column of Y holding
// a positive one, and m explanatory variables.
model::table drawn(int n, int p, int m) {
  model::table t;
  t.n = n, t.p = p, t.m = m;
  t.y = model::zeros(n, p);
  t.x = model::zeros(n, m);
  unsigned state = 12345u;
  auto next = [&] { return static_cast<double>(((state = state * 1103515245u + 12345u) >> 16 & 15) % 10); };
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < p; ++j) t.y[i][j] = next();
    t.y[i][i % p] += 1;
    for (int k = 0; k < m; ++k) t.x[i][k] = next() + 0.5 * k * i;
  }
  for (int j = 0; j < p; ++j) t.y[j % n][j] += 1;
  return t;
}

void expect_same_reports(const model::table& t, const std::vector<choice>& choices, const std::string& what) {
  for (const choice& c : choices) {
    const int m = c.compute == 0 ? 0 : t.m;
    const std::string tag = what + ": lang " + std::to_string(c.lang) + " method " + std::to_string(c.method) +
                            " eigen " + std::to_string(c.eigmethod) + " compute " + std::to_string(c.compute) +
                            " scaling " + std::to_string(c.scaling);
    const std::string want = as_computed(t, m, c);
    ASSERT_GT(want.size(), 500u) << tag;
    EXPECT_EQ(from_result(t, m, c), want) << tag;
  }
}

TEST(report_result, is_the_report_of_the_run_as_computed_for_every_choice) {
  const model::table dunes = model::parse_table(read_file(source_path("examples/dunes.txt")));
  std::vector<choice> every;
  int count = 0;
  for (int method = 1; method <= 2; ++method)
    for (int eigmethod = 1; eigmethod <= 2; ++eigmethod)
      for (int compute = 0; compute <= 3; ++compute)
        for (int scaling = 1; scaling <= 2; ++scaling)
          every.push_back({count++ % 3 == 0 ? 1 : 2, method, eigmethod, compute, scaling});
  expect_same_reports(dunes, every, "dunes");
}

TEST(report_result, is_the_report_of_the_run_as_computed_for_other_shapes) {
  // Both methods and both routes, with and without X, both analyses.
  const std::vector<choice> some = {{2, 1, 1, 3, 1}, {1, 1, 2, 3, 2}, {2, 2, 1, 3, 2},
                                    {2, 2, 2, 3, 1}, {2, 1, 2, 0, 1}, {1, 2, 1, 0, 2}};
  expect_same_reports(drawn(300, 5, 2), some, "300 x 5");
  expect_same_reports(drawn(6, 300, 2), some, "6 x 300");
  // X3 = X1 + X2: X2 is left out, and named in the report.
  const model::table collinear = model::parse_table(
      "5 3 3\n1 4 0 0.5 4 4.5\n3 1 2 1 0 1\n0 2 5 3.5 1 4.5\n2 2 2 2 7 9\n6 0 1 1.5 2 3.5\n");
  expect_same_reports(collinear, some, "collinear");
  EXPECT_NE(from_result(collinear, 3, some[0]).find(" Explanatory variables left out of the regression (X no.):\n"
                                                     "    2\n"),
            std::string::npos);
  // Every row the same: no eigenvalue above the threshold, so no axis.
  model::table constant = drawn(8, 4, 1);
  for (auto& row : constant.y) std::fill(row.begin(), row.end(), 5.0);
  expect_same_reports(constant, some, "constant rows");
}

}  // namespace
