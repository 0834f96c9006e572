#include "batch/recipe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/ordinate.h"
#include "analysis/permtest.h"
#include "batch/figure.h"
#include "batch/load.h"
#include "batch/messages.h"
#include "batch/outputs.h"
#include "batch/partial.h"
#include "batch/report_file.h"
#include "batch/run.h"
#include "batch/selection.h"
#include "batch/tables.h"
#include "batch/terminal.h"
#include "batch/testing.h"
#include "kernels/run_control.h"
#include "kernels/threads.h"
#include "textio/channels.h"

namespace {

void start_threads(batch_run& run);
void check_counts(const batch_run& run);
ordination_input engine_input(const batch_run& run, const std::vector<double>& y, const std::vector<double>& x);
void analyse(batch_run& run, const ordination_input& in, const std::vector<double>& y, const std::vector<double>& x);
void check_biplot_axes(const batch_run& run);
void write_report_file(const batch_run& run, output_file& f);
void note_left_out(batch_run& run);
void r_squared(batch_run& run, const ordination_input& in);
void warn_of_missing_figures(const batch_run& run, const figure_data& figures);
void say_results(const batch_run& run, const std::vector<output_file>& files);

}  // namespace

int run_batch(const batch_options& options) {
  batch_run run;
  run.options = options;
  const batch_options& o = run.options;
  start_threads(run);
  std::vector<output_file> files = claim_targets(o);

  // The inputs read and analysed, the report written from the engine's result, then
  // the tests.
  std::vector<double> y, x;  // what the engine analyses
  if (o.data.empty()) load_tables(run, y, x);
  else load_data_file(run, y, x);
  check_counts(run);
  ordination_input in = engine_input(run, y, x);
  selection_result selection;
  if (o.select_forward) {
    select_terms(run, in, x, selection);
    run.selection = &selection;
  }
  analyse(run, in, y, x);
  check_biplot_axes(run);
  if (!o.report.empty()) write_report_file(run, files[report_target]);
  if (o.permutations > 0 && run.m > 0) run_tests(run, in);

  // The result named, turned and scaled as asked for the outputs, all written at once.
  note_left_out(run);
  if (o.orient) orient_axes(run.result, run.p, run.n);
  if (o.vegan_scores) to_vegan_scale(run.result, o.method, o.scaling, run.n);
  name_analyses(run, x);
  r_squared(run, in);
  const figure_data figures = figure_data_of(run, o.axis1, o.axis2);
  warn_of_missing_figures(run, figures);
  write_outputs(files, run, figures);
  if (!o.quiet) say_results(run, files);
  return status_normal;
}

namespace {

// The threads the run may use, and the kernels' pool started with the ending signals
// blocked: the signals are then handled on this thread, where the temporary files are
// registered as they are made.
void start_threads(batch_run& run) {
  run.options.threads = usable_threads(run.options.threads);
  set_kernel_threads(run.options.threads);
  with_ending_signals_blocked([] { run_parts(kernel_threads(), [](void*, int) {}, nullptr); });
}

// The tables read: enough of them for the analysis asked for.
void check_counts(const batch_run& run) {
  const batch_options& o = run.options;
  // Every column of X taken as a covariable: nothing left to constrain or test.
  if ((o.compute_given || o.permutations > 0) && !o.x.empty() && run.variables.empty() && !run.conditions.empty())
    fail(status_io, say(msg::all_conditions, lang));
  if (o.compute_given && run.m == 0) fail(status_io, say(msg::analysis_needs_x, lang));
  if (o.permutations > 0 && run.m == 0) {
    // Every variable of X left out: no constraint to test.
    if (!run.variables.empty()) fail(status_stopped, say(msg::tests_no_constraints, lang));
    fail(status_io, say(msg::tests_need_x, lang));
  }
  if (run.n < 2) fail(status_stopped, say(msg::too_few_sites, lang));
  if (run.p < 1) fail(status_stopped, say(msg::no_species, lang));
  if (run.m < 0) fail(status_stopped, say(msg::negative_variables, lang, {std::to_string(run.m)}));
  // A selection's columns are judged collinear model by model, none ever more than n - 1.
  if (run.m > run.n && !o.select_forward) fail(status_stopped, say(msg::more_variables_than_sites, lang));
}

ordination_input engine_input(const batch_run& run, const std::vector<double>& y, const std::vector<double>& x) {
  const batch_options& o = run.options;
  ordination_input in;
  in.n = run.n, in.p = run.p, in.m = run.m;
  in.y = y.data(), in.ldy = run.n;
  in.x = x.data(), in.ldx = run.n;
  in.method = o.method, in.eigmethod = o.eigmethod;
  in.compute = run.m > 0 ? o.compute : analyses_wanted::both;
  in.scaling = o.scaling;
  // The axes of CSV tables do not depend on their units; a console data file keeps the
  // console's limits, so that its --report is the console program's.
  in.threshold = o.data.empty() ? eigen_threshold::relative : eigen_threshold::fixed;
  in.c = static_cast<int>(run.conditions.size());
  in.z = run.z.data(), in.ldz = run.n;
  return in;
}

// The words of a data refusal, with the names of what it is about.
std::string refusal(const batch_run& run, const std::vector<double>& y, const std::vector<double>& x,
                    const fault& f) {
  auto site = [&](int i) { return i >= 1 && i <= run.n ? run.sites[i - 1] : std::to_string(i); };
  auto species = [&](int j) { return j >= 1 && j <= run.p ? run.species[j - 1] : std::to_string(j); };
  // The engine's variable k is the coded column engine_columns[k - 1].
  auto variable = [&](int k) {
    if (k < 1 || k > run.m) return std::to_string(k);
    const std::size_t at = static_cast<std::size_t>(k - 1);
    return run.variables[at < run.engine_columns.size() ? static_cast<std::size_t>(run.engine_columns[at]) : at];
  };
  switch (f.kind) {
    case fault_kind::none: return "";
    case fault_kind::variance_zero: {
      // Values that differ but are all tiny: their squares underflow, and the variance
      // computed from them is 0 although the variable varies.
      bool varies = false, tiny = true;
      if (f.variable >= 1 && f.variable <= run.m)
        for (int i = 0; i < run.n; ++i) {
          const double v = x[static_cast<std::size_t>(f.variable - 1) * run.n + i];
          varies = varies || v != x[static_cast<std::size_t>(f.variable - 1) * run.n];
          tiny = tiny && std::fabs(v) < 1e-150;
        }
      return say(varies && tiny ? msg::variance_underflow : msg::variance_zero, lang, {variable(f.variable)});
    }
    case fault_kind::negative_value: {
      double v = y[static_cast<std::size_t>(f.variable - 1) * run.n + (f.object - 1)];
      return say(msg::negative_value, lang, {site(f.object), species(f.variable), number_text(v)});
    }
    case fault_kind::empty_row: return say(msg::empty_row, lang, {site(f.object)});
    case fault_kind::empty_column: return say(msg::empty_column, lang, {species(f.variable)});
    case fault_kind::negative_eigenvalue:
      return say(msg::negative_eigenvalue, lang, {std::to_string(f.variable), number_text(f.value)});
    case fault_kind::bad_counts: return say(run.n < 2 ? msg::too_few_sites : msg::more_variables_than_sites, lang);
    case fault_kind::not_finite:
      if (f.what == overflow_kind::variance_x) return say(msg::variance_not_finite, lang, {variable(f.variable)});
      return say(f.what == overflow_kind::table_sum ? msg::rowsums_not_finite : msg::total_not_finite, lang);
    // The kernels' own words, as where they would stop or pause the console program.
    case fault_kind::ql_no_convergence:
    case fault_kind::svd_no_convergence: {
      // Values so small that their squares fall below the normal doubles leave the
      // iterations without the precision they converge with: say so, and the way out.
      double largest = 0;
      for (double v : y) largest = std::max(largest, std::fabs(v));
      if (largest > 0 && largest < 1e-140) return say(msg::values_underflow, lang, {number_text(largest)});
      return f.kind == fault_kind::ql_no_convergence ? say(msg::stopped, lang, {"Too many iterations in TQLI"})
                                                     : say(msg::paused, lang, {"No convergence in svdcmp"});
    }
    case fault_kind::singular_matrix: return say(msg::paused, lang, {"Singular matrix."});
    case fault_kind::out_of_memory: return say(msg::no_memory, lang);
  }
  return "";
}

// The engine's analysis; its refusal of the data worded with their names.
void analyse(batch_run& run, const ordination_input& in, const std::vector<double>& y, const std::vector<double>& x) {
  run.result = ordinate(in);
  if (run.result.refused.kind != fault_kind::none) fail(status_stopped, refusal(run, y, x, run.result.refused));
}

// The axes computed, canonical and residual.
int axes_computed(const ordination_result& r) {
  return (r.has_canonical ? r.canonical.naxes : 0) + (r.has_residual ? r.residual.naxes : 0);
}

// The axes of the picture against the axes computed, before the tests.
void check_biplot_axes(const batch_run& run) {
  const batch_options& o = run.options;
  const int axes = axes_computed(run.result);
  if (axes >= 2 && (o.axis1 > axes || o.axis2 > axes))
    fail(status_io, say(msg::too_few_axes, lang,
                        {std::to_string(o.axis1), std::to_string(o.axis2), std::to_string(axes)}));
}

// The report is written from the result as the engine gave it, before --orient and
// --scores turn or rescale its scores; its file waits beside the others for the renames.
void write_report_file(const batch_run& run, output_file& f) {
  const batch_options& o = run.options;
  std::string error;
  if (!write_report(run, o.data.empty() ? o.y : o.data, f, o.out, error))
    fail(status_io, say(msg::cannot_write, lang, {o.report, error}));
}

// What the engine's regression left out besides the preparation's.
void note_left_out(batch_run& run) {
  std::vector<bool> dropped(static_cast<std::size_t>(run.m), false);
  for (int k : run.result.left_out)
    if (k >= 1 && k <= run.m) dropped[k - 1] = true;
  std::string names;
  for (int k = 0; k < run.m; ++k) {
    const int v = run.engine_columns[static_cast<std::size_t>(k)];
    if (!dropped[k]) {
      run.used.push_back(v);
      continue;
    }
    run.left_out.push_back(v);
    names += (names.empty() ? "" : ", ") + run.variables[v];
  }
  std::sort(run.left_out.begin(), run.left_out.end());
  if (!names.empty()) warn(say(msg::left_out, lang, {names}));
}

// R2 of the canonical analysis and its adjustment.
void r_squared(batch_run& run, const ordination_input& in) {
  const batch_options& o = run.options;
  if (!run.conditions.empty()) {
    partial_r_squared(run, in);
  } else if (o.method == ordination_method::rda) {
    rda_r_squared(run);
  } else if (run.result.has_canonical && !run.used.empty()) {
    // The adjusted R2 of CCA comes from permuted data: those of the overall test, or
    // 999 permutations of the seed drawn for it alone.
    if (run.tested && !run.tests.tests.empty() && run.tests.tests[0].name == "overall") {
      cca_r_squared(run, &run.tests.tests[0]);
    } else {
      permtest_options t;
      t.permutations = 999;
      t.seed = o.seed;
      t.threads = o.threads;
      t.overall = true;
      t.first = false;
      t.fixed_weights = o.cca_fixed_weights;
      const permtest_result pr = permtest(in, run.result, t);
      cca_r_squared(run, pr.status == permtest_status::done && !pr.tests.empty() ? &pr.tests[0] : nullptr);
    }
  }
}

// Why a figure is not drawn (see the table of outputs).
void warn_of_missing_figures(const batch_run& run, const figure_data& figures) {
  const int axes = axis_count(run);
  if (axes == 0) warn(say(msg::no_axes, lang));
  else if (axes < 2) warn(say(msg::no_picture, lang));
  else if (!biplot_has_points(figures)) warn(say(msg::empty_picture, lang));
}

// On standard output: the tests, R2 and the files written.
void say_results(const batch_run& run, const std::vector<output_file>& files) {
  const batch_options& o = run.options;
  for (const permutation_test& t : run.tests.tests) say_out(test_line(run, t));
  for (const permutation_test& t : run.tests.term_tests) say_out(test_line(run, t));
  if (run.has_r2) {
    char r2[32], adjusted[32];
    std::snprintf(r2, sizeof r2, "%.6g", run.r2);
    if (std::isfinite(run.r2_adjusted)) std::snprintf(adjusted, sizeof adjusted, "%.6g", run.r2_adjusted);
    else std::snprintf(adjusted, sizeof adjusted, "NA");
    const std::string method = o.method == ordination_method::rda ? "RDA" : "CCA";
    if (o.method == ordination_method::rda || run.r2_permutations == 0)
      say_out(say(msg::r_squared, lang, {method, r2, adjusted}));
    else
      say_out(say(msg::r_squared_cca, lang,
                  {method, r2, adjusted, std::to_string(run.r2_permutations), std::to_string(o.seed)}));
  }
  say_out("canordo-batch: " + wrote_line(files, o));
}

// The analysis and the permutation tests call the kernels' forms that return their
// failures (refusal() and the tests' status word them), so no kernel reaches the run
// policy; should one, the run ends with its message: there is nobody to answer a pause.
[[noreturn]] void kernel_stop(const char* message, int) {
  fail(status_stopped, say(msg::stopped, lang, {message ? message : "?"}));
}
void kernel_pause(const char* message) { fail(status_stopped, say(msg::paused, lang, {message ? message : "?"})); }

// The only channel canordo-batch writes is the screen (the report goes to its file
// through the outputs' writer, which returns its failures).
[[noreturn]] void report_io_failure(int, const char*, const char* error_text) {
  fail(status_io, say(msg::stdout_failed, lang, {error_text ? error_text : "?"}));
}

}  // namespace

void install_run_handlers() {
  set_run_policy({kernel_stop, kernel_pause});
  set_io_failure_handler(report_io_failure);
}
