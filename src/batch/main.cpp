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
#include "batch/progress.h"
#include "batch/report_file.h"
#include "batch/run.h"
#include "batch/selection.h"
#include "batch/figure.h"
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

// Text for the terminal: control characters (an escape sequence in a name, a NUL byte)
// are shown as \xHH rather than sent raw.
std::string shown(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void warn(const std::string& message) {
  const std::string line = "canordo-batch: " + shown(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Standard output, checked: a failed write of it ends the run with status 2.
void say_out(const std::string& line) {
  const std::string text = shown(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// The name of an input in messages: "-" is standard input.
std::string input_name(const std::string& path) { return path == "-" ? say(msg::standard_input, lang) : path; }

// The most a file may take in memory: half of the machine's, since its numbers must fit
// beside the text; or half of what the process may take, when it is limited.
unsigned long long memory_limit() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGE_SIZE);
  unsigned long long limit = pages > 0 && size > 0
                                 ? static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(size)
                                 : 1ULL << 41;
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit r;
    if (::getrlimit(resource, &r) == 0 && r.rlim_cur != RLIM_INFINITY && r.rlim_cur < limit) limit = r.rlim_cur;
  }
  return limit / 2;
}

std::string read_file(const std::string& path) {
  const bool standard = path == "-";
  std::FILE* f = standard ? stdin : std::fopen(path.c_str(), "rb");
  if (!f) fail(status_io, say(msg::cannot_read, lang, {path, std::strerror(errno)}));
  const unsigned long long limit = memory_limit();
  std::string text;
  struct stat st;
  auto close = [&] {
    if (!standard) std::fclose(f);
  };
  try {
    if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
      if (static_cast<unsigned long long>(st.st_size) > limit) {
        close();
        fail(status_io, say(msg::file_too_large, lang, {input_name(path), std::to_string(st.st_size)}));
      }
      text.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buf[65536];
    std::size_t k;
    while ((k = std::fread(buf, 1, sizeof buf, f)) > 0) {
      if (text.size() + k > limit) {
        close();
        fail(status_io, say(msg::stream_too_large, lang, {input_name(path), std::to_string(limit)}));
      }
      text.append(buf, k);
    }
  } catch (const std::bad_alloc&) {
    close();
    fail(status_io, say(msg::stream_too_large, lang, {input_name(path), std::to_string(text.size())}));
  }
  int err = std::ferror(f) ? errno : 0;
  close();
  if (err) fail(status_io, say(msg::cannot_read, lang, {input_name(path), std::strerror(err)}));
  return text;
}

// A CSV table with its names checked: no site or column name given twice, none empty.
// The explanatory table keeps its cells' text for the model coding.
csv_table read_table(const std::string& path, const batch_options& o, bool explanatory) {
  csv_table t;
  csv_fault fault;
  csv_options options;
  options.text_cells = explanatory;
  options.missing_allowed = explanatory || o.na_omit;
  options.latin1 = o.latin1;
  std::string text = read_file(path);
  bool read = false;
  try {
    read = read_csv(text, o.separator, t, fault, options);
  } catch (const std::bad_alloc&) {
    fail(status_io, say(msg::file_too_large, lang, {input_name(path), std::to_string(text.size())}));
  }
  if (!read) fail(status_io, csv_message(fault, input_name(path), lang));
  name_fault twice;
  if (find_duplicate(t, twice) || find_bad_column_name(t, twice))
    fail(status_io, name_message(twice, input_name(path), "", lang));
  return t;
}

void say_out(const batch_options& o, const std::string& line) {
  if (!o.quiet) say_out("canordo-batch: " + line);
}

// --transform of Y, said on the screen.
void transform_table(const batch_run& run, std::vector<double>& y) {
  const batch_options& o = run.options;
  if (run.n < 2 || run.p < 1 || o.transform == "none") return;
  const y_transform t = o.transform == "hellinger"     ? y_transform::hellinger
                        : o.transform == "chord"       ? y_transform::chord
                        : o.transform == "presence"    ? y_transform::presence
                        : o.transform == "standardize" ? y_transform::standardize
                                                       : y_transform::log1p;
  const transform_fault f = transform_y(t, run.n, run.p, y.data(), run.n);
  if (f.kind != transform_fault_kind::none)
    fail(status_stopped, transform_message(f, o.transform, run.sites, run.species, lang));
  say_out(o, say(msg::transformed, lang, {o.transform}));
}

// The CSV tables into the run: the rows of X matched to Y's, the sites with a missing
// value left out (--na omit), X coded as a model matrix, Y transformed, and the
// variables that are constant or collinear with the ones before them left out. y and x
// are what the engine analyses.
void load_tables(batch_run& run, std::vector<double>& y, std::vector<double>& x) {
  const batch_options& o = run.options;
  csv_table yt = read_table(o.y, o, false), xt, zt;
  const std::size_t ny = yt.rows.size(), p = yt.columns.size();
  std::vector<int> order(ny);
  for (std::size_t i = 0; i < ny; ++i) order[i] = static_cast<int>(i);
  std::vector<int> zorder = order;
  if (!o.z.empty()) {
    zt = read_table(o.z, o, true);
    name_fault f;
    if (!match_rows(yt, zt, zorder, f))
      fail(status_io, name_message(f, input_name(f.kind == name_fault_kind::missing_in_x ? o.y : o.z),
                                   input_name(f.kind == name_fault_kind::missing_in_x ? o.z : o.y), lang));
  }
  if (!o.x.empty()) {
    xt = read_table(o.x, o, true);
    name_fault f;
    if (!match_rows(yt, xt, order, f))
      fail(status_io, name_message(f, input_name(f.kind == name_fault_kind::missing_in_x ? o.y : o.x),
                                   input_name(f.kind == name_fault_kind::missing_in_x ? o.x : o.y), lang));
  }
  // The sites analysed, in Y's order, and the rows of X that go with them.
  std::vector<std::size_t> kept;
  std::vector<int> xrows;
  std::vector<bool> missing = o.na_omit ? rows_with_missing(yt, xt, order) : std::vector<bool>(ny, false);
  if (o.na_omit && !o.z.empty()) {
    const std::vector<bool> in_z = rows_with_missing(yt, zt, zorder);
    for (std::size_t i = 0; i < ny; ++i) missing[i] = missing[i] || in_z[i];
  }
  std::vector<int> zrows;
  for (std::size_t i = 0; i < ny; ++i) {
    if (missing[i]) {
      run.omitted.push_back(yt.rows[i]);
      continue;
    }
    kept.push_back(i);
    xrows.push_back(order[i]);
    zrows.push_back(zorder[i]);
  }
  const std::size_t n = kept.size();
  run.n = static_cast<int>(n);
  run.p = static_cast<int>(p);
  run.species = yt.columns;
  for (std::size_t i : kept) run.sites.push_back(yt.rows[i]);
  if (run.omitted.empty()) {
    y = std::move(yt.values);
  } else {
    y.resize(n * p);
    for (std::size_t j = 0; j < p; ++j)
      for (std::size_t k = 0; k < n; ++k) y[j * n + k] = yt.values[j * ny + kept[k]];
    yt.values = std::vector<double>();
    std::string names;
    for (const std::string& s : run.omitted) names += (names.empty() ? "" : ", ") + s;
    warn(say(msg::sites_omitted, lang, {std::to_string(run.omitted.size()), names}));
  }

  coded_model model;
  if (!o.x.empty()) {
    model_fault f;
    if (!code_model(xt, xrows, model_spec{o.factors, o.numerics}, model, f))
      fail(status_io, model_message(f, input_name(o.x), lang));
  }
  coded_model covariables;
  if (!o.conditions.empty()) {
    std::string unknown;
    if (!split_model(model, o.conditions, covariables, unknown))
      fail(status_io, say(msg::unknown_condition, lang, {input_name(o.x), unknown}));
  }
  if (!o.z.empty()) {
    // The covariable table, coded as X is, after the columns of --condition.
    coded_model zmodel;
    model_fault f;
    if (!code_model(zt, zrows, model_spec{}, zmodel, f)) fail(status_io, model_message(f, input_name(o.z), lang));
    if (covariables.names.empty()) covariables.n = zmodel.n;
    covariables.names.insert(covariables.names.end(), zmodel.names.begin(), zmodel.names.end());
    covariables.x.insert(covariables.x.end(), zmodel.x.begin(), zmodel.x.end());
  }
  run.variables = model.names;
  run.factors = model.factors;
  if (!run.factors.empty()) {
    std::string list;
    for (const model_factor& f : run.factors) {
      std::string levels;
      for (const std::string& l : f.levels) levels += (levels.empty() ? "" : ", ") + l;
      list += (list.empty() ? "" : "; ") + f.name + " (" + levels + ")";
    }
    say_out(o, say(msg::factors_read, lang, {list}));
  }
  for (const model_factor& f : run.factors) {
    if (f.levels.size() == 1) warn(say(msg::one_level, lang, {f.name, f.levels[0]}));
    if (!f.dropped.empty()) {
      std::string levels;
      for (const std::string& l : f.dropped) levels += (levels.empty() ? "" : ", ") + l;
      warn(say(msg::levels_dropped, lang, {f.name, levels}));
    }
  }

  transform_table(run, y);

  // CCA weighs the sites by their share of the table's total.
  std::vector<double> weights;
  if (o.method == ordination_method::cca && run.n > 0) {
    weights.assign(n, 0.0);
    for (std::size_t j = 0; j < p; ++j)
      for (std::size_t i = 0; i < n; ++i) weights[i] += y[j * n + i];
  }
  const int m = static_cast<int>(model.names.size());
  // With covariables, those kept first and X after them, so that a variable of X that is a
  // combination of covariables is left out.
  const double* w = weights.empty() ? nullptr : weights.data();
  const alias_result az = find_aliased(run.n, static_cast<int>(covariables.names.size()), covariables.x.data(), run.n, w);
  for (int k : az.kept) {
    run.conditions.push_back(covariables.names[static_cast<std::size_t>(k)]);
    run.z.insert(run.z.end(), covariables.x.begin() + static_cast<std::ptrdiff_t>(k * n),
                 covariables.x.begin() + static_cast<std::ptrdiff_t>((k + 1) * n));
  }
  if (!az.aliased.empty()) {
    std::string names;
    for (int k : az.aliased) names += (names.empty() ? "" : ", ") + covariables.names[static_cast<std::size_t>(k)];
    warn(say(msg::conditions_left_out, lang, {names}));
  }
  const int c = static_cast<int>(run.conditions.size());
  alias_result a;
  if (c == 0) {
    a = find_aliased(run.n, m, model.x.data(), run.n, w);
  } else {
    std::vector<double> both = run.z;
    both.insert(both.end(), model.x.begin(), model.x.end());
    const alias_result zx = find_aliased(run.n, c + m, both.data(), run.n, w);
    for (int k : zx.kept)
      if (k >= c) a.kept.push_back(k - c);
    for (int k : zx.aliased)
      if (k >= c) a.aliased.push_back(k - c);
  }
  run.engine_columns = a.kept;
  run.m = static_cast<int>(a.kept.size());
  x.resize(n * a.kept.size());
  for (std::size_t k = 0; k < a.kept.size(); ++k)
    std::copy_n(model.x.data() + static_cast<std::size_t>(a.kept[k]) * n, n, x.data() + k * n);
  std::string names;
  for (int k : a.aliased) {
    run.left_out.push_back(k);
    const std::string& name = model.names[static_cast<std::size_t>(k)];
    if (std::find(model.one_level.begin(), model.one_level.end(), name) != model.one_level.end()) continue;
    names += (names.empty() ? "" : ", ") + name;
  }
  if (!names.empty()) warn(say(msg::aliased, lang, {names}));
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
  t.fixed_weights = o.cca_fixed_weights;
  t.cancel = &interrupted;
  // The passes over the permutations, each timed on its own: the overall test; then the
  // test of the first axis, or with --by axis the forward tests of every axis (their first
  // is the test of the first axis); or with --by term or margin one test of each term.
  // --by overall and a partial analysis have the overall test alone.
  const bool axes = !o.by_overall && o.by_terms == 0 && run.conditions.empty();
  const bool terms = o.by_terms > 0;
  const int passes = 1 + (axes || terms ? 1 : 0);
  const long total = static_cast<long>(std::max(0, o.permutations)) * passes;
  progress_bar bar(!o.quiet && ::isatty(2) == 1);
  const auto start = std::chrono::steady_clock::now();
  long before = 0;  // permutations of the passes done
  t.progress = [&](long done, long) {
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    const std::string text = bar.update(before + done, total, seconds.count());
    if (!text.empty()) std::fputs(text.c_str(), stderr);
  };
  catch_interrupts(&interrupted);
  for (int pass = 0; pass < passes; ++pass) {
    permtest_options each = t;
    each.overall = pass == 0;
    each.first = pass == 1 && axes && !o.by_axis;
    each.by_axis = pass == 1 && axes && o.by_axis;
    each.by_term = pass == 1 && terms;
    each.margin = each.by_term && o.by_terms == 2;
    if (each.by_term) each.terms = term_numbers(run);
    const auto from = std::chrono::steady_clock::now();
    permtest_result r = permtest(in, run.result, each);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - from;
    before += std::max(0, o.permutations);
    if (pass == 0) {
      run.tests = std::move(r);
    } else {
      if (run.tests.status == permtest_status::done) run.tests.status = r.status;
      run.tests.tests.insert(run.tests.tests.end(), r.tests.begin(), r.tests.end());
      run.tests.term_tests = std::move(r.term_tests);
    }
    run.test_seconds.resize(run.tests.tests.size(), seconds.count());
    run.term_seconds.resize(run.tests.term_tests.size(), seconds.count());
    if (run.tests.status != permtest_status::done || interrupted.load()) break;
  }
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
    case permtest_status::no_convergence: fail(status_stopped, say(msg::tests_no_convergence, lang));
  }
  run.tested = true;
}

// --select forward: the terms selected (said on the screen), then X narrowed to their
// columns for the analysis and its tests; none selected, an unconstrained analysis.
void select_terms(batch_run& run, ordination_input& in, std::vector<double>& x, selection_result& s) {
  const batch_options& o = run.options;
  permtest_options t;
  t.permutations = o.permutations;
  t.seed = o.seed;
  t.threads = o.threads;
  t.cancel = &interrupted;
  catch_interrupts(&interrupted);
  s = select_forward(run, in, t, o.alpha);
  catch_interrupts(nullptr);
  if (interrupted.load() || s.stop == selection_stop::cancelled) fail(status_signal, say(msg::tests_interrupted, lang));
  if (!o.quiet)
    for (const std::string& line : selection_lines(run, s, o.alpha, lang)) say_out(line);
  std::vector<double> kept;
  std::vector<int> columns;
  for (int k : s.columns) {
    kept.insert(kept.end(), x.begin() + static_cast<std::ptrdiff_t>(k) * run.n,
                x.begin() + static_cast<std::ptrdiff_t>(k + 1) * run.n);
    columns.push_back(run.engine_columns[static_cast<std::size_t>(k)]);
  }
  x = std::move(kept);
  run.engine_columns = std::move(columns);
  run.m = static_cast<int>(run.engine_columns.size());
  in.m = run.m;
  in.x = x.data();
  in.compute = run.m > 0 ? o.compute : analyses_wanted::both;
}

// One line per test: F to five digits, p to the digits that N + 1 permutations give it.
std::string test_line(const batch_run& run, const permutation_test& t) {
  char f[32], p[32];
  std::snprintf(f, sizeof f, "%.5g", t.f);
  const int digits = static_cast<int>(std::to_string(t.permutations).size());
  std::snprintf(p, sizeof p, "%.*f", digits, t.p);
  const std::string axis = (run.options.method == ordination_method::rda ? "RDA" : "CCA") + std::to_string(t.axis);
  const bilingual& words = t.name == "overall" ? msg::test_overall
                           : t.name == "first"  ? msg::test_first
                           : t.name == "term"   ? msg::test_term
                           : t.name == "margin" ? msg::test_margin
                                                : msg::test_axis;
  const std::string what = t.term >= 0 ? term_name(run, t.term) : axis;
  return say(words, lang, {f, p, std::to_string(t.permutations), std::to_string(t.seed), what});
}

// Thread creation can fail (a limit on the processes of the user): the threads a run
// may hold at once besides its own, 2 (n - 1) (the kernels' pool stays while the tests
// start theirs), are started once and stopped; when they cannot all be started, the run
// goes on with one thread, which starts none, saying so. Never more than the processor
// has cores: the results are the same bits with any number, and more would only wait.
int usable_threads(int wanted) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int n = wanted > 0 ? std::min(wanted, cores) : kernel_threads();
  std::vector<std::thread> started;
  std::string error;
  std::mutex held;  // the threads wait on it until all are started: all live at once
  held.lock();
  try {
    for (int k = 1; k < n; ++k)
      for (int twice = 0; twice < 2; ++twice) started.emplace_back([&held] { std::lock_guard<std::mutex> wait(held); });
  } catch (const std::system_error& e) {
    error = std::strerror(e.code().value());
  }
  held.unlock();
  for (std::thread& t : started) t.join();
  if (error.empty()) return n;
  warn(say(msg::fewer_threads, lang, {std::to_string(n), error}));
  return 1;
}

// The targets of the run: every file of --out, then the report. The files that a run
// may not write (tests.csv, tests.svg, centroids.csv, selection.csv and the figures) are checked even
// when it does not write them: with --force, old ones are removed, so that the folder
// never holds the files of two runs.
struct targets {
  std::vector<output_file> files;
  // indexes; report == files.size() without one
  std::size_t tests = 0, tests_svg = 0, centroids = 0, svg = 0, scree = 0, selection = 0, report = 0;
};

targets plan_targets(const batch_options& o) {
  static const char* const table_names[] = {"eigenvalues.csv", "sites.csv", "species.csv", "biplot.csv",
                                            "summary.json"};
  targets t;
  auto add = [&](const std::string& path) {
    output_file f;
    f.path = path;
    t.files.push_back(std::move(f));
    return t.files.size() - 1;
  };
  for (const char* name : table_names) add(in_folder(o.out, name));
  t.tests = add(in_folder(o.out, "tests.csv"));
  t.tests_svg = add(in_folder(o.out, "tests.svg"));
  t.centroids = add(in_folder(o.out, "centroids.csv"));
  t.svg = add(in_folder(o.out, "biplot.svg"));
  t.scree = add(in_folder(o.out, "eigenvalues.svg"));
  t.selection = add(in_folder(o.out, "selection.csv"));
  t.report = t.files.size();
  if (!o.report.empty()) add(o.report);
  return t;
}

// Every target checked before anything is read or computed.
void check_all(targets& t, const batch_options& o) {
  std::vector<std::string> inputs;
  for (const std::string* in : {&o.data, &o.y, &o.x})
    if (!in->empty()) inputs.push_back(*in);
  struct stat report_file, lock_file;
  if (!o.report.empty() && ::stat(o.report.c_str(), &report_file) == 0 &&
      ::stat(in_folder(o.out, lock_file_name).c_str(), &lock_file) == 0 &&
      report_file.st_dev == lock_file.st_dev && report_file.st_ino == lock_file.st_ino)
    fail(status_stopped, say(msg::report_is_lock, lang, {o.report}));
  const target_fault f =
      check_targets(t.files, inputs, o.force, o.report.empty() ? std::string::npos : t.report);
  switch (f.kind) {
    case target_fault_kind::none: return;
    case target_fault_kind::exists: fail(status_io, say(msg::exists, lang, {f.path}));
    case target_fault_kind::is_input: fail(status_stopped, say(msg::target_is_input, lang, {f.path, f.other}));
    case target_fault_kind::same_target:
      if (!o.report.empty() && f.path == t.files[t.report].path)
        fail(status_stopped, say(msg::report_is_output, lang, {f.path, f.other}));
      fail(status_stopped, say(msg::same_target, lang, {f.other, f.path}));
    case target_fault_kind::not_regular: fail(status_stopped, say(msg::not_regular, lang, {f.path}));
    case target_fault_kind::no_folder: fail(status_io, say(msg::cannot_create, lang, {f.path, f.error}));
  }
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
  std::string error, failed;
  if (!make_folder(o.out, error)) fail(status_io, say(msg::cannot_make_folder, lang, {o.out, error}));
  switch (lock_folder(o.out, error)) {
    case lock_outcome::locked: break;
    case lock_outcome::in_use: fail(status_stopped, say(msg::folder_in_use, lang, {o.out}));
    case lock_outcome::failed: fail(status_io, say(msg::cannot_lock, lang, {o.out, error}));
  }
  if (!o.report.empty()) remove_stale_temporaries_beside(o.report);
  targets plan = plan_targets(o);
  check_all(plan, o);
  std::vector<output_file>& files = plan.files;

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
  in.compute = run.m > 0 ? o.compute : analyses_wanted::both;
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
    report_path = o.report;
    if (!write_report(run, o.data.empty() ? o.y : o.data, files[plan.report], o.out, error))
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

  if (axes == 0) warn(say(msg::no_axes, lang));
  else if (!picture) warn(say(msg::no_picture, lang));

  // Each text is made when its file is written, the large ones a piece at a time (the
  // tables of a large run are large).
  files[0].make = [&] { return eigenvalues_csv(run); };
  files[1].stream = [&](text_sink& out) { write_sites_csv(run, out); };
  files[2].stream = [&](text_sink& out) { write_species_csv(run, out); };
  files[3].make = [&] { return biplot_csv(run); };
  files[4].stream = [&](text_sink& out) { write_summary_json(run, out); };
  if (run.tested) files[plan.tests].make = [&] { return tests_csv(run); };
  else files[plan.tests].remove = true;
  const bool centroids = !run.factors.empty() && run.m > 0 && o.compute != analyses_wanted::residuals;
  if (centroids) files[plan.centroids].make = [&] { return centroids_csv(run); };
  else files[plan.centroids].remove = true;
  // The figures: the biplot of two axes, the scree plot, the tests' null distributions.
  const figure_data figures = figure_data_of(run, o.axis1, o.axis2);
  if (picture) files[plan.svg].make = [&] { return biplot_svg(figures); };
  else files[plan.svg].remove = true;
  if (axes > 0) files[plan.scree].make = [&] { return eigenvalues_svg(figures); };
  else files[plan.scree].remove = true;
  if (o.select_forward) files[plan.selection].make = [&] { return selection_csv(run, selection); };
  else files[plan.selection].remove = true;
  if (run.tested) files[plan.tests_svg].make = [&] { return tests_svg(figures); };
  else files[plan.tests_svg].remove = true;

  std::vector<std::string> replaced;
  if (!write_all(files, o.out, failed, error, replaced)) {
    if (replaced.empty()) fail(status_io, say(msg::cannot_write, lang, {failed, error}));
    std::string list;
    for (const std::string& r : replaced) list += (list.empty() ? "" : ", ") + r;
    fail(status_io, say(msg::partly_replaced, lang, {failed, error, list}));
  }

  if (!o.quiet) {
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
    std::string list, removed;
    int count = 0;
    for (std::size_t k = 0; k < files.size(); ++k) {
      const output_file& f = files[k];
      const std::string name = f.path.substr(f.path.rfind('/') + 1);
      if (f.remove) {
        if (f.written) removed += (removed.empty() ? "" : ", ") + name;
        continue;
      }
      if (!o.report.empty() && k == plan.report) continue;  // not in --out
      list += (list.empty() ? "" : ", ") + name;
      ++count;
    }
    std::string line = say(msg::wrote, lang, {std::to_string(count), o.out, list});
    if (!o.report.empty()) line += say(msg::and_report, lang, {o.report});
    if (!removed.empty()) line += say(msg::and_removed, lang, {removed});
    say_out("canordo-batch: " + line);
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
