// The report of a run written without the dialogue into a string, from a workspace sized
// to the data, is the console program's report file byte for byte, for every method,
// route, computation, print level, scaling and language.
#include "report/opening.h"

#include <gtest/gtest.h>

#include <string>

#include "analysis/ordination_model.h"
#include "analysis/workspace.h"
#include "console/dialogue.h"
#include "report/run_report.h"
#include "support/run_program.h"
#include "support/test_support.h"
#include "textio/sink.h"

namespace {

// The report of report_whole_run, kept in a string.
std::string whole_run(const model::table& t, const run_settings& s, const std::string& name) {
  workspace w;
  EXPECT_TRUE(workspace_allocate(w, std::max(t.n, t.p)));
  for (int i = 0; i < t.n; ++i) {
    for (int j = 0; j < t.p; ++j) w.y[j * w.ld + i] = t.y[i][j];
    for (int k = 0; k < t.m; ++k) w.x[k * w.ld + i] = t.x[i][k];
  }
  std::string padded = name;
  padded.resize(79, ' ');
  string_sink report;
  EXPECT_FALSE(report_whole_run(report, padded, s, t.n, t.p, t.m, w));
  workspace_free(w);
  return report.text;
}

TEST(report_whole_run, equals_the_console_report_file) {
  const std::string data = read_file(source_path("examples/dunes.txt"));
  const model::table t = model::parse_table(data);
  const struct {
    int lang, method, eigmethod, compute, printlevel, scaling;
  } cases[] = {
      {2, 1, 1, 3, 0, 1}, {2, 1, 2, 3, 4, 2}, {1, 1, 1, 1, 2, 2}, {2, 1, 2, 2, 1, 1},
      {2, 2, 1, 3, 4, 1}, {1, 2, 2, 3, 3, 2}, {2, 2, 1, 1, 0, 2}, {1, 2, 2, 2, 1, 1},
  };
  for (const auto& c : cases) {
    const std::string answers = std::to_string(c.lang) + "\n2\nreport.txt\ndata.txt\n" +
                                std::to_string(c.method) + "\n" + std::to_string(c.eigmethod) +
                                "\n" + std::to_string(c.compute) + "\n" +
                                std::to_string(c.printlevel) + "\n" + std::to_string(c.scaling) +
                                "\n";
    const run_result r = run_program("whole_run", answers, {{"data.txt", data}}, "report.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    options o;
    o.lang = c.lang;
    o.method = c.method;
    o.eigmethod = c.eigmethod;
    o.compute = c.compute;
    o.printlevel = c.printlevel;
    o.scaling = c.scaling;
    EXPECT_EQ(whole_run(t, settings_of(o), "data.txt"), r.report) << answers;
  }
}

}  // namespace
