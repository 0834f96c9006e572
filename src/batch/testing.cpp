#include "batch/testing.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "batch/load.h"
#include "batch/messages.h"
#include "batch/outfiles.h"
#include "batch/progress.h"
#include "batch/terminal.h"
#include "kernels/threads.h"

namespace {

// Set by the first interrupt during the tests (see catch_interrupts); a static, since the
// handler may run on any thread.
std::atomic<bool> interrupted{false};

// The run stopped for want of memory for the tests' permuted F.
[[noreturn]] void fail_for_memory(const batch_options& o) {
  fail(status_stopped, say(msg::tests_no_memory, lang, {std::to_string(o.permutations)}));
}

// The tests keep every permuted F, and each test a copy of its own: more than the machine
// holds is refused at once rather than left to the system to end the run for it.
void check_memory_of_tests(const batch_run& run) {
  const batch_options& o = run.options;
  const int statistics = o.by_axis ? 1 + std::min(run.m, run.p) : o.by_terms > 0 ? 1 + run.m : 2;
  const double bytes = 2.0 * sizeof(double) * static_cast<double>(o.permutations) * statistics;
  const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && page > 0 && bytes > static_cast<double>(pages) * static_cast<double>(page))
    fail_for_memory(o);
}

}  // namespace

void run_tests(batch_run& run, const ordination_input& in) {
  const batch_options& o = run.options;
  check_memory_of_tests(run);
  permtest_options t;
  t.permutations = o.permutations;
  t.seed = o.seed;
  t.threads = o.threads;  // 0: the kernels' number of threads
  t.fixed_weights = o.cca_fixed_weights;
  t.cancel = &interrupted;
  // The passes over the permutations, each timed on its own: the overall test; then the
  // test of the first axis, or with --by axis the forward tests of every axis (their first
  // is the test of the first axis); or with --by term or margin one test of each term.
  // --by overall has the overall test alone. A plain CCA's overall and first-axis tests
  // share one pass, each permutation's weighted product made once for both (an RDA's
  // overall test has a cheaper route of its own); a partial analysis has two passes.
  const bool axes = !o.by_overall && o.by_terms == 0;
  const bool first = axes && !o.by_axis;
  const bool first_in_overall = first && o.method == ordination_method::cca && run.conditions.empty();
  const bool terms = o.by_terms > 0;
  const int passes = 1 + ((axes && !first_in_overall) || terms ? 1 : 0);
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
    each.first = first && (first_in_overall ? pass == 0 : pass == 1);
    each.by_axis = pass == 1 && axes && o.by_axis;
    each.by_term = pass == 1 && terms;
    each.margin = each.by_term && o.by_terms == 2;
    if (each.by_term) each.terms = term_numbers(run);
    if (each.margin && !run.collinear.empty()) {
      each.collinear_x = run.collinear_x.data();
      for (int v : run.collinear) each.collinear_terms.push_back(term_of_variable(run, v));
    }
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
      if (!r.terms_without_df.empty()) {
        std::string names;
        for (int k : r.terms_without_df) names += (names.empty() ? "" : ", ") + term_name(run, k);
        warn(say(msg::margin_without_df, lang, {names}));
      }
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
    case permtest_status::out_of_memory:
      fail_for_memory(o);
  }
  run.tested = true;
}

void select_terms(batch_run& run, ordination_input& in, std::vector<double>& x, selection_result& s) {
  const batch_options& o = run.options;
  check_memory_of_tests(run);
  permtest_options t;
  t.permutations = o.permutations;
  t.seed = o.seed;
  t.threads = o.threads;
  t.fixed_weights = o.cca_fixed_weights;
  t.cancel = &interrupted;
  catch_interrupts(&interrupted);
  s = select_forward(run, in, t, o.alpha);
  catch_interrupts(nullptr);
  if (interrupted.load() || s.stop == selection_stop::cancelled) fail(status_signal, say(msg::tests_interrupted, lang));
  if (s.stop == selection_stop::no_memory)
    fail_for_memory(o);
  if (!o.quiet)
    for (const std::string& line : selection_lines(run, s, o.alpha, lang)) say_out(line);
  // The terms selected, their columns collinear in the table's order left out as a run
  // given only them leaves them out.
  std::vector<double> chosen;
  for (int k : s.columns)
    chosen.insert(chosen.end(), x.begin() + static_cast<std::ptrdiff_t>(k) * run.n,
                  x.begin() + static_cast<std::ptrdiff_t>(k + 1) * run.n);
  const alias_result a = independent_columns(run, static_cast<int>(s.columns.size()), chosen.data(),
                                             aliasing_weights(run, in.y));
  std::vector<double> kept;
  std::vector<int> columns;
  for (int k : a.kept) {
    kept.insert(kept.end(), chosen.begin() + static_cast<std::ptrdiff_t>(k) * run.n,
                chosen.begin() + static_cast<std::ptrdiff_t>(k + 1) * run.n);
    columns.push_back(run.engine_columns[static_cast<std::size_t>(s.columns[static_cast<std::size_t>(k)])]);
  }
  std::string names;
  for (int k : a.aliased) {
    const int v = run.engine_columns[static_cast<std::size_t>(s.columns[static_cast<std::size_t>(k)])];
    run.left_out.push_back(v);
    names += (names.empty() ? "" : ", ") + run.variables[static_cast<std::size_t>(v)];
    add_collinear(run, v, chosen.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(run.n));
  }
  if (!names.empty()) warn(say(msg::aliased, lang, {names}));
  std::sort(run.left_out.begin(), run.left_out.end());
  x = std::move(kept);
  run.engine_columns = std::move(columns);
  run.m = static_cast<int>(run.engine_columns.size());
  in.m = run.m;
  in.x = x.data();
  in.compute = run.m > 0 ? o.compute : analyses_wanted::both;
}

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
