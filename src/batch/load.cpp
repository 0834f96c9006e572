#include "batch/load.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "analysis/alias.h"
#include "analysis/transform.h"
#include "batch/messages.h"
#include "batch/terminal.h"
#include "input/datafile.h"
#include "input/model.h"
#include "input/names.h"

namespace {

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

}  // namespace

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
  if (o.method == 2 && run.n > 0) {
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

void load_data_file(batch_run& run, std::vector<double>& y, std::vector<double>& x) {
  const batch_options& o = run.options;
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
}
