#include "batch/load.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <tuple>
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
  // A spreadsheet's "Unicode text" is UTF-16: a byte-order mark, and every other byte of
  // its letters 0 (a stray zero byte in a name is shown in the messages instead).
  const std::size_t head = std::min<std::size_t>(text.size(), 4096);
  const std::size_t zeros = static_cast<std::size_t>(std::count(text.begin(), text.begin() + head, '\0'));
  if ((text.size() >= 2 && ((text[0] == '\xff' && text[1] == '\xfe') || (text[0] == '\xfe' && text[1] == '\xff'))) ||
      (head > 0 && zeros * 4 >= head))
    fail(status_io, say(msg::not_text, lang, {input_name(path)}));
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

// CA and CCA weight each species by its total, so a species absent from every site (as
// after keeping some sites of a larger table) cannot be weighted: it is left out, with a
// warning, as vegan leaves it out. Kept when no species would be left.
void leave_out_empty_species(batch_run& run, std::vector<double>& y) {
  if (run.options.method != ordination_method::cca || run.n < 1 || run.p < 1) return;
  const std::size_t n = static_cast<std::size_t>(run.n), p = static_cast<std::size_t>(run.p);
  std::vector<bool> empty(p);
  for (std::size_t j = 0; j < p; ++j)
    empty[j] = std::all_of(y.begin() + j * n, y.begin() + (j + 1) * n, [](double v) { return v == 0; });
  const std::size_t left = static_cast<std::size_t>(std::count(empty.begin(), empty.end(), true));
  if (left == 0 || left == p) return;
  // The species kept move down over those left out, in their order.
  std::vector<std::string> kept;
  std::string said;
  for (std::size_t j = 0; j < p; ++j) {
    std::string& name = run.species[j];
    if (empty[j]) {
      said += (said.empty() ? "" : ", ") + name;
      run.species_left_out.push_back(std::move(name));
      continue;
    }
    if (kept.size() != j) std::copy_n(y.begin() + j * n, n, y.begin() + kept.size() * n);
    kept.push_back(std::move(name));
  }
  run.species = std::move(kept);
  run.p = static_cast<int>(p - left);
  y.resize(n * run.species.size());
  warn(say(msg::empty_species_left_out, lang, {said}));
}

namespace {

// The CSV tables as read, with the row of X and of Z that goes with each row of Y.
struct read_tables {
  csv_table y, x, z;
  std::vector<int> xorder, zorder;
};

// The rows of `other` matched to Y's by name, or the run refused.
void match_to_y(const csv_table& y, const csv_table& other, const std::string& other_path, const batch_options& o,
                std::vector<int>& order) {
  name_fault f;
  if (!match_rows(y, other, order, f))
    fail(status_io, name_message(f, input_name(f.kind == name_fault_kind::missing_in_x ? o.y : other_path),
                                 input_name(f.kind == name_fault_kind::missing_in_x ? other_path : o.y), lang));
}

read_tables read_and_match(const batch_options& o) {
  read_tables t;
  t.y = read_table(o.y, o, false);
  t.xorder.resize(t.y.rows.size());
  for (std::size_t i = 0; i < t.xorder.size(); ++i) t.xorder[i] = static_cast<int>(i);
  t.zorder = t.xorder;
  if (!o.z.empty()) {
    t.z = read_table(o.z, o, true);
    match_to_y(t.y, t.z, o.z, o, t.zorder);
  }
  if (!o.x.empty()) {
    t.x = read_table(o.x, o, true);
    match_to_y(t.y, t.x, o.x, o, t.xorder);
  }
  return t;
}

// The sites analysed, in Y's order: with --na omit, those without a missing value in
// any table. Their names and Y's values into the run and y; xrows and zrows, the rows of
// X and Z that go with them.
void keep_sites(batch_run& run, read_tables& t, std::vector<double>& y, std::vector<int>& xrows,
                std::vector<int>& zrows) {
  const batch_options& o = run.options;
  const std::size_t ny = t.y.rows.size(), p = t.y.columns.size();
  if (o.na_omit) {
    // A column with no value would take every site with it: refused, named.
    const auto empty_column = [](const csv_table& table, bool cells) -> const std::string* {
      const std::size_t rows = table.rows.size();
      for (std::size_t j = 0; j < table.columns.size(); ++j) {
        bool any = false;
        for (std::size_t i = 0; i < rows && !any; ++i)
          any = cells ? !missing_cell(table.cells[j * rows + i]) : !std::isnan(table.values[j * rows + i]);
        if (!any && rows > 0) return &table.columns[j];
      }
      return nullptr;
    };
    for (const auto& [table, path, cells] : {std::tuple{&t.y, &o.y, false}, std::tuple{&t.x, &o.x, true},
                                              std::tuple{&t.z, &o.z, true}})
      if (!path->empty())
        if (const std::string* name = empty_column(*table, cells))
          fail(status_io, say(msg::column_all_missing, lang, {input_name(*path), *name}));
  }
  std::vector<bool> missing = o.na_omit ? rows_with_missing(t.y, t.x, t.xorder) : std::vector<bool>(ny, false);
  if (o.na_omit && !o.z.empty()) {
    const std::vector<bool> in_z = rows_with_missing(t.y, t.z, t.zorder);
    for (std::size_t i = 0; i < ny; ++i) missing[i] = missing[i] || in_z[i];
  }
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < ny; ++i) {
    if (missing[i]) {
      run.omitted.push_back(t.y.rows[i]);
      continue;
    }
    kept.push_back(i);
    xrows.push_back(t.xorder[i]);
    zrows.push_back(t.zorder[i]);
  }
  const std::size_t n = kept.size();
  run.n = static_cast<int>(n);
  run.p = static_cast<int>(p);
  run.species = t.y.columns;
  for (std::size_t i : kept) run.sites.push_back(t.y.rows[i]);
  if (run.omitted.empty()) {
    y = std::move(t.y.values);
  } else {
    y.resize(n * p);
    for (std::size_t j = 0; j < p; ++j)
      for (std::size_t k = 0; k < n; ++k) y[j * n + k] = t.y.values[j * ny + kept[k]];
    t.y.values = std::vector<double>();
    std::string names;
    for (const std::string& s : run.omitted) names += (names.empty() ? "" : ", ") + s;
    warn(run.omitted.size() == 1 ? say(msg::site_omitted, lang, {names})
                                 : say(msg::sites_omitted, lang, {std::to_string(run.omitted.size()), names}));
  }
}

bool has_column(const csv_table& t, const std::string& name) {
  return std::find(t.columns.begin(), t.columns.end(), name) != t.columns.end();
}

// The names of --factor and --numeric that are columns of the table.
model_spec spec_for(const batch_options& o, const csv_table& t) {
  model_spec spec;
  for (const auto& [from, to] : {std::pair{&o.factors, &spec.factors}, std::pair{&o.numerics, &spec.numerics}})
    for (const std::string& name : *from)
      if (has_column(t, name)) to->push_back(name);
  return spec;
}

// The columns of a table read as numbers although all quoted, said with the way out.
void say_quoted_numbers(const coded_model& m, const std::string& path) {
  if (m.quoted_numbers.empty()) return;
  std::string names;
  for (const std::string& name : m.quoted_numbers) names += (names.empty() ? "" : ", ") + name;
  warn(say(msg::quoted_numbers, lang, {input_name(path), names}));
}

// X coded as a model matrix (its rows xrows); the covariables: the columns of
// --condition taken from it, then Z coded as X is (its rows zrows).
void code_tables(const batch_options& o, const read_tables& t, const std::vector<int>& xrows,
                 const std::vector<int>& zrows, coded_model& model, coded_model& covariables) {
  // A name of --factor or --numeric is a column of X or of Z (of both, for both).
  for (const std::vector<std::string>* names : {&o.factors, &o.numerics})
    for (const std::string& name : *names) {
      if ((o.x.empty() || !has_column(t.x, name)) && (o.z.empty() || !has_column(t.z, name))) {
        model_fault f;
        f.kind = model_fault_kind::unknown_column;
        f.name = name;
        const std::string files = o.x.empty()   ? input_name(o.z)
                                  : o.z.empty() ? input_name(o.x)
                                                : input_name(o.x) + ", " + input_name(o.z);
        fail(status_io, model_message(f, files, lang));
      }
    }
  if (!o.x.empty()) {
    model_fault f;
    if (!code_model(t.x, xrows, spec_for(o, t.x), model, f)) fail(status_io, model_message(f, input_name(o.x), lang));
    say_quoted_numbers(model, o.x);
  }
  if (!o.conditions.empty()) {
    std::string unknown;
    if (!split_model(model, o.conditions, covariables, unknown))
      fail(status_io, say(msg::unknown_condition, lang, {input_name(o.x), unknown}));
  }
  if (!o.z.empty()) {
    coded_model zmodel;
    model_fault f;
    if (!code_model(t.z, zrows, spec_for(o, t.z), zmodel, f)) fail(status_io, model_message(f, input_name(o.z), lang));
    say_quoted_numbers(zmodel, o.z);
    if (covariables.names.empty()) covariables.n = zmodel.n;
    const int before = static_cast<int>(covariables.names.size());
    for (model_factor& factor : zmodel.factors) {
      if (factor.first_dummy >= 0) factor.first_dummy += before;
      covariables.factors.push_back(std::move(factor));
    }
    covariables.one_level.insert(covariables.one_level.end(), zmodel.one_level.begin(), zmodel.one_level.end());
    covariables.names.insert(covariables.names.end(), zmodel.names.begin(), zmodel.names.end());
    covariables.x.insert(covariables.x.end(), zmodel.x.begin(), zmodel.x.end());
  }
}

// The factors of X and their levels said on the screen; a single level, or levels left
// out, warned of.
void say_factors(const batch_run& run) {
  std::vector<model_factor> all = run.factors;
  all.insert(all.end(), run.condition_factors.begin(), run.condition_factors.end());
  if (!all.empty()) {
    std::string list;
    for (const model_factor& f : all) {
      std::string levels;
      for (const std::string& l : f.levels) levels += (levels.empty() ? "" : ", ") + l;
      list += (list.empty() ? "" : "; ") + f.name + " (" + levels + ")";
    }
    say_out(run.options, say(msg::factors_read, lang, {list}));
  }
  for (const model_factor& f : all) {
    if (f.levels.size() == 1) warn(say(msg::one_level, lang, {f.name, f.levels[0]}));
    if (!f.dropped.empty()) {
      std::string levels;
      for (const std::string& l : f.dropped) levels += (levels.empty() ? "" : ", ") + l;
      warn(say(msg::levels_dropped, lang, {f.name, levels}));
    }
  }
}

// The covariables and variables given to the engine: the covariables constant or
// collinear with the ones before them left out; then, of X, those constant or a
// combination of the covariables and the columns before them. With --select forward,
// only the constant ones: each model of the selection judges the others itself.
void keep_independent(batch_run& run, const coded_model& model, const coded_model& covariables,
                      const std::vector<double>& weights, std::vector<double>& x) {
  const std::size_t n = static_cast<std::size_t>(run.n);
  const int m = static_cast<int>(model.names.size());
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
  alias_result a;
  if (run.options.select_forward) {
    for (int k = 0; k < m; ++k) {
      const alias_result one = find_aliased(run.n, 1, model.x.data() + static_cast<std::size_t>(k) * n, run.n, w);
      (one.kept.empty() ? a.aliased : a.kept).push_back(k);
    }
  } else {
    a = independent_columns(run, m, model.x.data(), weights);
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
    if (run.options.select_forward) continue;  // constant: nothing to put back
    add_collinear(run, k, model.x.data() + static_cast<std::size_t>(k) * n);
  }
  if (!names.empty()) warn(say(msg::aliased, lang, {names}));
}

}  // namespace

std::vector<double> aliasing_weights(const batch_run& run, const double* y) {
  const std::size_t n = static_cast<std::size_t>(run.n), p = static_cast<std::size_t>(run.p);
  std::vector<double> weights;
  if (run.options.method == ordination_method::cca && run.n > 0) {
    weights.assign(n, 0.0);
    for (std::size_t j = 0; j < p; ++j)
      for (std::size_t i = 0; i < n; ++i) weights[i] += y[j * n + i];
  }
  return weights;
}

alias_result independent_columns(const batch_run& run, int m, const double* x, const std::vector<double>& weights) {
  return find_aliased_after(run.n, static_cast<int>(run.conditions.size()), run.z.data(), run.n, m, x, run.n,
                            weights.empty() ? nullptr : weights.data());
}

void load_tables(batch_run& run, std::vector<double>& y, std::vector<double>& x) {
  read_tables tables = read_and_match(run.options);
  std::vector<int> xrows, zrows;
  keep_sites(run, tables, y, xrows, zrows);
  coded_model model, covariables;
  code_tables(run.options, tables, xrows, zrows, model, covariables);
  run.variables = model.names;
  run.factors = model.factors;
  run.condition_factors = covariables.factors;
  say_factors(run);
  transform_table(run, y);
  leave_out_empty_species(run, y);
  keep_independent(run, model, covariables, aliasing_weights(run, y.data()), x);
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
  leave_out_empty_species(run, y);
}
