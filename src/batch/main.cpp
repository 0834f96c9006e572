// canordo-batch: the console program's analyses from the command line. The run reads
// the tables, has the engine compute, then writes every output file at once; any
// failure before that leaves the output folder as it was.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "analysis/ordinate.h"
#include "batch/csv.h"
#include "input/datafile.h"
#include "batch/messages.h"
#include "batch/names.h"
#include "batch/options.h"
#include "batch/outfiles.h"
#include "batch/progress.h"
#include "batch/report_file.h"
#include "batch/run.h"
#include "batch/svg.h"
#include "batch/tables.h"
#include "kernels/run_control.h"
#include "kernels/threads.h"
#include "textio/channels.h"

namespace {

// How a run that cannot go on ends: its message and exit status.
struct failure {
  int status;
  std::string message;
};

[[noreturn]] void fail(int status, const std::string& message) { throw failure{status, message}; }

int lang = 2;

// The analysis returns its failures as faults (refusal() words them). A kernel that still
// stops or pauses through the run policy (in the console's sequence that --report runs,
// or in the permutation tests' eigensolver) ends the run: there is nobody to answer a pause.
[[noreturn]] void kernel_stop(const char* message, int) {
  fail(status_stopped, say(msg::stopped, lang, {message ? message : "?"}));
}
void kernel_pause(const char* message) {
  fail(status_stopped, say(msg::paused, lang, {message ? message : "?"}));
}

void warn(const std::string& message) { std::fprintf(stderr, "canordo-batch: %s\n", message.c_str()); }

std::string read_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) fail(status_io, say(msg::cannot_read, lang, {path, std::strerror(errno)}));
  std::string text;
  char buf[65536];
  std::size_t k;
  while ((k = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, k);
  int err = std::ferror(f) ? errno : 0;
  std::fclose(f);
  if (err) fail(status_io, say(msg::cannot_read, lang, {path, std::strerror(err)}));
  return text;
}

csv_table read_table(const std::string& path, char separator) {
  csv_table t;
  csv_fault fault;
  if (!read_csv(read_file(path), separator, t, fault)) fail(status_io, csv_message(fault, path, lang));
  name_fault twice;
  if (find_duplicate(t, twice)) fail(status_io, name_message(twice, path, "", lang));
  return t;
}

// The words of a data refusal, with the names of what it is about.
std::string refusal(const batch_run& run, const std::vector<double>& y, const fault& f) {
  auto site = [&](int i) { return i >= 1 && i <= run.n ? run.sites[i - 1] : std::to_string(i); };
  auto species = [&](int j) { return j >= 1 && j <= run.p ? run.species[j - 1] : std::to_string(j); };
  auto variable = [&](int k) { return k >= 1 && k <= run.m ? run.variables[k - 1] : std::to_string(k); };
  switch (f.kind) {
    case fault_kind::none: return "";
    case fault_kind::variance_zero: return say(msg::variance_zero, lang, {variable(f.variable)});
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

std::string in_folder(const std::string& folder, const char* name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Set by the first interrupt during the tests (see catch_interrupts); a static, since the
// handler may run on any thread.
std::atomic<bool> interrupted{false};

// The permutation tests of the canonical analysis, with a progress bar on standard error
// when it is a terminal. They run before any output is written, so an interrupt stops
// them and ends the run with nothing written.
void run_tests(batch_run& run, const ordination_input& in) {
  const batch_options& o = run.options;
  permtest_options t;
  t.permutations = o.permutations;
  t.seed = o.seed;
  t.threads = o.threads;  // 0: the kernels' number of threads
  // The overall test and the test of the first axis; with --by axis the forward tests of
  // every axis instead of the latter, since their first is the test of the first axis.
  t.overall = true;
  t.first = !o.by_axis;
  t.by_axis = o.by_axis;
  t.cancel = &interrupted;
  progress_bar bar(!o.quiet && ::isatty(2) == 1);
  const auto start = std::chrono::steady_clock::now();
  t.progress = [&](long done, long total) {
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    const std::string text = bar.update(done, total, seconds.count());
    if (!text.empty()) std::fputs(text.c_str(), stderr);
  };
  catch_interrupts(&interrupted);
  run.tests = permtest(in, run.result, t);
  catch_interrupts(nullptr);
  std::fputs(bar.finish().c_str(), stderr);
  if (interrupted.load() || run.tests.status == permtest_status::cancelled)
    fail(status_signal, say(msg::tests_interrupted, lang));
  switch (run.tests.status) {
    case permtest_status::done:
    case permtest_status::cancelled: break;
    case permtest_status::no_constraints: fail(status_stopped, say(msg::tests_no_constraints, lang));
    case permtest_status::no_residual:
      fail(status_stopped, say(msg::tests_no_residual, lang,
                               {std::to_string(run.tests.n - run.tests.q - 1), std::to_string(run.tests.n),
                                std::to_string(run.tests.q)}));
    case permtest_status::singular: fail(status_stopped, say(msg::tests_singular, lang));
  }
  run.tested = true;
}

// One line per test: F to five digits, p to the digits that N + 1 permutations give it.
std::string test_line(const batch_run& run, const permutation_test& t) {
  char f[32], p[32];
  std::snprintf(f, sizeof f, "%.5g", t.f);
  const int digits = static_cast<int>(std::to_string(t.permutations).size());
  std::snprintf(p, sizeof p, "%.*f", digits, t.p);
  const std::string axis = (run.options.method == 1 ? "RDA" : "CCA") + std::to_string(t.axis);
  const bilingual& words = t.name == "overall" ? msg::test_overall
                           : t.name == "first"  ? msg::test_first
                                                : msg::test_axis;
  return say(words, lang, {f, p, std::to_string(t.permutations), std::to_string(t.seed), axis});
}

int run_batch(const batch_options& o) {
  batch_run run;
  run.options = o;
  csv_table yt, xt;
  std::vector<double> x;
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
    }
    yt.values = std::move(d.y);
    x = std::move(d.x);
  } else {
    yt = read_table(o.y, o.separator);
    std::vector<int> order;
    if (!o.x.empty()) {
      xt = read_table(o.x, o.separator);
      name_fault f;
      if (!match_rows(yt, xt, order, f))
        fail(status_io, name_message(f, f.kind == name_fault_kind::missing_in_x ? o.y : o.x,
                                     f.kind == name_fault_kind::missing_in_x ? o.x : o.y, lang));
    }
    run.n = static_cast<int>(yt.rows.size());
    run.p = static_cast<int>(yt.columns.size());
    run.m = static_cast<int>(xt.columns.size());
    run.sites = yt.rows;
    run.species = yt.columns;
    run.variables = xt.columns;
    x.resize(static_cast<std::size_t>(run.n) * run.m);
    for (int k = 0; k < run.m; ++k)
      for (int i = 0; i < run.n; ++i)
        x[static_cast<std::size_t>(k) * run.n + i] = xt.values[static_cast<std::size_t>(k) * xt.rows.size() + order[i]];
  }
  if (o.compute_given && run.m == 0) fail(status_io, say(msg::analysis_needs_x, lang));
  if (o.permutations > 0 && run.m == 0) fail(status_io, say(msg::tests_need_x, lang));
  if (run.n < 2) fail(status_stopped, say(msg::too_few_sites, lang));
  if (run.p < 1) fail(status_stopped, say(msg::no_species, lang));
  if (run.m < 0 || run.m > run.n) fail(status_stopped, say(msg::more_variables_than_sites, lang));

  static const char* const table_names[] = {"eigenvalues.csv", "sites.csv", "species.csv", "biplot.csv",
                                            "summary.json"};
  std::vector<output_file> files;
  for (const char* name : table_names) files.push_back({in_folder(o.out, name), "", "", false});
  const std::size_t tests_index = files.size();
  if (o.permutations > 0) files.push_back({in_folder(o.out, "tests.csv"), "", "", false});
  const std::size_t report_index = files.size();
  if (!o.report.empty()) files.push_back({o.report, "", "", false});
  if (!o.force) {
    std::string there = first_existing(files);
    if (!there.empty()) fail(status_io, say(msg::exists, lang, {there}));
  }

  ordination_input in;
  in.n = run.n, in.p = run.p, in.m = run.m;
  in.y = yt.values.data(), in.ldy = run.n;
  in.x = x.data(), in.ldx = run.n;
  in.method = o.method, in.eigmethod = o.eigmethod;
  in.compute = run.m > 0 ? o.compute : 3;
  in.scaling = o.scaling;
  run.result = ordinate(in);
  if (run.result.refused.kind != fault_kind::none)
    fail(status_stopped, refusal(run, yt.values, run.result.refused));
  if (o.permutations > 0) run_tests(run, in);

  std::vector<bool> dropped(static_cast<std::size_t>(run.m), false);
  for (int k : run.result.left_out)
    if (k >= 1 && k <= run.m) dropped[k - 1] = true;
  std::string names;
  for (int k = 0; k < run.m; ++k) {
    if (!dropped[k]) {
      run.used.push_back(k);
      continue;
    }
    run.left_out.push_back(k);
    names += (names.empty() ? "" : ", ") + run.variables[k];
  }
  if (!names.empty()) warn(say(msg::left_out, lang, {names}));

  if (o.orient) orient_axes(run.result, run.p, run.n);
  name_analyses(run);

  const int axes = axis_count(run);
  bool picture = axes >= 2;
  if (picture && (o.axis1 > axes || o.axis2 > axes))
    fail(status_io, say(msg::too_few_axes, lang, {std::to_string(o.axis1), std::to_string(o.axis2), std::to_string(axes)}));
  if (axes == 0) warn(say(msg::no_axes, lang));
  else if (!picture) warn(say(msg::no_picture, lang));

  files[0].text = eigenvalues_csv(run);
  files[1].text = sites_csv(run);
  files[2].text = species_csv(run);
  files[3].text = biplot_csv(run);
  files[4].text = summary_json(run);
  if (run.tested) files[tests_index].text = tests_csv(run);
  if (picture) files.push_back({in_folder(o.out, "biplot.svg"), biplot_svg(run, o.axis1, o.axis2), "", false});

  if (!o.force) {
    std::string there = first_existing(files);
    if (!there.empty()) fail(status_io, say(msg::exists, lang, {there}));
  }
  std::string error, failed;
  if (!make_folder(o.out, error)) fail(status_io, say(msg::cannot_make_folder, lang, {o.out, error}));
  if (!o.report.empty() &&
      !write_report(run, yt.values.data(), x.data(), o.data.empty() ? o.y : o.data, files[report_index], error))
    fail(status_io, say(msg::cannot_write, lang, {o.report, error}));
  if (!write_all(files, failed, error)) fail(status_io, say(msg::cannot_write, lang, {failed, error}));

  if (!o.quiet) {
    for (const permutation_test& t : run.tests.tests) std::printf("%s\n", test_line(run, t).c_str());
    std::string list;
    int count = 0;
    for (const output_file& f : files) {
      if (!o.report.empty() && &f == &files[report_index]) continue;  // not in --out
      list += (list.empty() ? "" : ", ") + f.path.substr(f.path.rfind('/') + 1);
      ++count;
    }
    std::string line = say(msg::wrote, lang, {std::to_string(count), o.out, list});
    if (!o.report.empty()) line += say(msg::and_report, lang, {o.report});
    std::printf("canordo-batch: %s\n", line.c_str());
  }
  return status_normal;
}

}  // namespace

int main(int argc, char** argv) {
  batch_options o;
  std::string text;
  switch (parse_options(argc, argv, o, text)) {
    case parse_outcome::done: std::fputs(text.c_str(), stdout); return status_normal;
    case parse_outcome::usage: std::fputs(text.c_str(), stderr); return status_io;
    case parse_outcome::run: break;
  }
  lang = o.lang;
  if (o.threads > 0) set_kernel_threads(o.threads);
  // The report channel of --report; the policy and handlers below replace the console's.
  channels_init();
  install_signal_cleanup();
  set_run_policy({kernel_stop, kernel_pause});
  try {
    return run_batch(o);
  } catch (const failure& f) {
    warn(f.message);
    return f.status;
  } catch (const std::bad_alloc&) {  // the tables, their copies and the output texts
    warn(say(msg::no_memory, lang));
    return status_stopped;
  }
}
