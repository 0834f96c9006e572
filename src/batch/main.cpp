// canordo-batch: the console program's analyses from the command line. The run reads
// the tables, has the engine compute, then writes every output file at once; any
// failure before that leaves the output folder as it was.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <string>
#include <vector>

#include "analysis/alias.h"
#include "analysis/ordinate.h"
#include "analysis/transform.h"
#include "input/csv.h"
#include "input/datafile.h"
#include "input/model.h"
#include "batch/messages.h"
#include "input/names.h"
#include "batch/options.h"
#include "batch/outfiles.h"
#include "batch/outputs.h"
#include "batch/progress.h"
#include "batch/report_file.h"
#include "batch/run.h"
#include "batch/selection.h"
#include "batch/figure.h"
#include "batch/load.h"
#include "batch/tables.h"
#include "batch/terminal.h"
#include "batch/testing.h"
#include "kernels/run_control.h"
#include "kernels/threads.h"
#include "textio/channels.h"

namespace {

// The analysis returns its failures as faults (refusal() words them). A kernel that still
// stops or pauses through the run policy (in the permutation tests' eigensolver) ends the
// run: there is nobody to answer a pause.
[[noreturn]] void kernel_stop(const char* message, int) {
  fail(status_stopped, say(msg::stopped, lang, {message ? message : "?"}));
}
void kernel_pause(const char* message) {
  fail(status_stopped, say(msg::paused, lang, {message ? message : "?"}));
}

// The report given by --report, for the words of a failed write of it.
std::string report_path;
[[noreturn]] void report_io_failure(int ch, const char*, const char* error_text) {
  const std::string reason = error_text ? error_text : "?";
  if (ch != unit_report) fail(status_io, say(msg::stdout_failed, lang, {reason}));
  fail(status_io, say(msg::cannot_write, lang, {report_path, reason}));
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
    case fault_kind::ql_no_convergence: return say(msg::stopped, lang, {"Too many iterations in TQLI"});
    case fault_kind::svd_no_convergence: return say(msg::paused, lang, {"No convergence in svdcmp"});
    case fault_kind::singular_matrix: return say(msg::paused, lang, {"Singular matrix."});
    case fault_kind::out_of_memory: return say(msg::no_memory, lang);
  }
  return "";
}

int run_batch(const batch_options& o) {
  batch_run run;
  run.options = o;
  run.options.threads = usable_threads(o.threads);
  set_kernel_threads(run.options.threads);
  // The kernels' pool, started with the ending signals blocked: the signals are then
  // handled on this thread, where the temporary files are registered as they are made.
  with_ending_signals_blocked([] { run_parts(kernel_threads(), [](void*, int) {}, nullptr); });

  // The output folder, locked for the run, and every target checked, before anything is
  // read or computed.
  std::vector<output_file> files = claim_targets(o);

  std::vector<double> y, x;
  if (!o.data.empty()) {
    // The console's data file: the objects and variables have numbers for names.
    data_table d;
    data_error e;
    if (!parse_data_text(read_file(o.data), d, e)) fail(status_io, data_message(e, o.data, lang));
    run.n = d.n, run.p = d.p, run.m = d.m;
    if (run.n >= 2 && run.p >= 1 && run.m >= 0 && run.m <= run.n) {
      for (int i = 1; i <= run.n; ++i) run.sites.push_back(std::to_string(i));
      for (int j = 1; j <= run.p; ++j) run.species.push_back("Y" + std::to_string(j));
      for (int k = 1; k <= run.m; ++k) run.variables.push_back("X" + std::to_string(k));
      for (int k = 0; k < run.m; ++k) run.engine_columns.push_back(k);
    }
    y = std::move(d.y);
    x = std::move(d.x);
    transform_table(run, y);
  } else {
    load_tables(run, y, x);
  }
  if (o.compute_given && run.m == 0) fail(status_io, say(msg::analysis_needs_x, lang));
  if (o.permutations > 0 && run.m == 0) {
    // Every variable of X left out: no constraint to test.
    if (!run.variables.empty()) fail(status_stopped, say(msg::tests_no_constraints, lang));
    fail(status_io, say(msg::tests_need_x, lang));
  }
  if (run.n < 2) fail(status_stopped, say(msg::too_few_sites, lang));
  if (run.p < 1) fail(status_stopped, say(msg::no_species, lang));
  if (run.m < 0) fail(status_stopped, say(msg::negative_variables, lang, {std::to_string(run.m)}));
  if (run.m > run.n) fail(status_stopped, say(msg::more_variables_than_sites, lang));

  ordination_input in;
  in.n = run.n, in.p = run.p, in.m = run.m;
  in.y = y.data(), in.ldy = run.n;
  in.x = x.data(), in.ldx = run.n;
  in.method = o.method, in.eigmethod = o.eigmethod;
  in.compute = run.m > 0 ? o.compute : 3;
  in.scaling = o.scaling;
  in.c = static_cast<int>(run.conditions.size());
  in.z = run.z.data(), in.ldz = run.n;
  selection_result selection;
  if (o.select_forward) {
    select_terms(run, in, x, selection);
    run.selection = &selection;
  }
  run.result = ordinate(in);
  if (run.result.refused.kind != fault_kind::none)
    fail(status_stopped, refusal(run, y, x, run.result.refused));

  // The axes of the picture against the axes computed, before the tests.
  const int axes = (run.result.has_canonical ? run.result.canonical.naxes : 0) +
                   (run.result.has_residual ? run.result.residual.naxes : 0);
  bool picture = axes >= 2;
  if (picture && (o.axis1 > axes || o.axis2 > axes))
    fail(status_io, say(msg::too_few_axes, lang,
                        {std::to_string(o.axis1), std::to_string(o.axis2), std::to_string(axes)}));

  // The report is written from the result as the engine gave it, before --orient and
  // --scores turn or rescale its scores; its file waits beside the others for the renames.
  if (!o.report.empty()) {
    std::string error;
    report_path = o.report;
    if (!write_report(run, o.data.empty() ? o.y : o.data, files[report_target], o.out, error))
      fail(status_io, say(msg::cannot_write, lang, {o.report, error}));
  }

  if (o.permutations > 0 && run.m > 0) run_tests(run, in);

  // What the engine's regression left out besides the preparation's.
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
  if (o.orient) orient_axes(run.result, run.p, run.n);
  if (o.vegan_scores) to_vegan_scale(run.result, o.method, o.scaling, run.n);
  name_analyses(run);
  if (!run.conditions.empty()) {
    // A partial analysis: no R2 (its adjustment is not that of the whole model).
  } else if (o.method == 1) {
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

  if (axes == 0) warn(say(msg::no_axes, lang));
  else if (!picture) warn(say(msg::no_picture, lang));

  // Every output file at once, from the table of outputs.
  write_outputs(files, run, figure_data_of(run, o.axis1, o.axis2));

  if (!o.quiet) {
    for (const permutation_test& t : run.tests.tests) say_out(test_line(run, t));
    for (const permutation_test& t : run.tests.term_tests) say_out(test_line(run, t));
    if (run.has_r2) {
      char r2[32], adjusted[32];
      std::snprintf(r2, sizeof r2, "%.6g", run.r2);
      if (std::isfinite(run.r2_adjusted)) std::snprintf(adjusted, sizeof adjusted, "%.6g", run.r2_adjusted);
      else std::snprintf(adjusted, sizeof adjusted, "NA");
      const std::string method = o.method == 1 ? "RDA" : "CCA";
      if (o.method == 1 || run.r2_permutations == 0)
        say_out(say(msg::r_squared, lang, {method, r2, adjusted}));
      else
        say_out(say(msg::r_squared_cca, lang,
                    {method, r2, adjusted, std::to_string(run.r2_permutations), std::to_string(o.seed)}));
    }
    say_out("canordo-batch: " + wrote_line(files, o));
  }
  return status_normal;
}

// Standard output written and checked: a full disk or a closed pipe is status 2.
int checked_stdout(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int err = errno;
    warn(say(msg::stdout_failed, lang, {std::strerror(err)}));
    return status == status_normal ? status_io : status;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  batch_options o;
  std::string text;
  switch (parse_options(argc, argv, o, text)) {
    case parse_outcome::done: std::fputs(text.c_str(), stdout); return checked_stdout(status_normal);
    case parse_outcome::usage: {
      // The words of the command line, as the terminal shows them: line by line, escaped.
      for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = shown(text.substr(start, end - start)) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        start = end + 1;
      }
      return status_io;
    }
    case parse_outcome::run: break;
  }
  lang = o.lang;
  // The report channel of --report; the policy and handlers below replace the console's.
  channels_init();
  install_signal_cleanup();
  set_run_policy({kernel_stop, kernel_pause});
  set_io_failure_handler(report_io_failure);
  int status = status_normal;
  try {
    status = run_batch(o);
  } catch (const failure& f) {
    warn(f.message);
    status = f.status;
  } catch (const std::bad_alloc&) {  // the tables, their copies and the output texts
    warn(say(msg::no_memory, lang));
    status = status_stopped;
  }
  finish_run(status == status_normal);
  return checked_stdout(status);
}
