/*
 * Turns the text cells of an explanatory table into a numeric matrix held column by column, with
 * each factor replaced by 0/1 columns. The coding first classifies every column over the whole
 * table, then appends the coded columns in table order, so a factor's dummies always sit side by
 * side. Splitting a coded model relies on that adjacency and on each factor's first_dummy to trace
 * dummies back to their table column. One test of a missing cell serves the row filter, the
 * classification and the coding, so the three agree on what is absent.
 */
#include "input/model.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

// Strips blanks and tabs only. A string of nothing else comes back empty, which is how
// missing_cell recognises a blank cell.
std::string trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// The comparison is exact after trimming: " NA " is missing, but "na" is ordinary text.
bool missing_cell(const std::string& text) {
  const std::string s = trim(text);
  return s.empty() || s == "NA";
}

std::vector<bool> rows_with_missing(const csv_table& y, const csv_table& x, const std::vector<int>& order) {
  const std::size_t ny = y.rows.size(), p = y.columns.size(), nx = x.rows.size(), m = x.columns.size();
  std::vector<bool> missing(ny, false);
  for (std::size_t i = 0; i < ny; ++i) {
    bool any = false;
    // The values of y are tested as NaN, but x by its text, because with text_cells a NaN in x may
    // also be a factor's label. The two tables have their own row counts, hence the strides ny and
    // nx.
    for (std::size_t j = 0; j < p && !any; ++j) any = std::isnan(y.values[j * ny + i]);
    for (std::size_t j = 0; j < m && !any; ++j) any = missing_cell(x.cells[j * nx + static_cast<std::size_t>(order[i])]);
    missing[i] = any;
  }
  return missing;
}

std::vector<bool> factor_columns(const csv_table& t, const model_spec& spec, std::vector<bool>* quoted_numbers) {
  const std::size_t n = t.rows.size(), m = t.columns.size();
  // Must agree with the same test in code_model, so that "1,5" counts as a number in both places
  // or in neither.
  const bool decimal_comma = t.separator == ';';
  // Whether the file quotes text: a quoted value that is no number, or an unquoted number.
  bool quotes_text = false;
  // all_quoted starts true and missing cells are passed over, so a column of NA cells keeps it
  // true; the last loop of this function deals with that case.
  std::vector<bool> text(m, false), all_quoted(m, true);
  for (std::size_t j = 0; j < m; ++j)
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t at = j * n + i;
      const std::string& cell = t.cells[at];
      if (missing_cell(cell)) continue;
      double v;
      const bool number = parse_cell(cell, decimal_comma, v) == csv_fault_kind::none;
      // A number too large for a double, such as 1e999, does not make its column a factor: the
      // column stays numeric and code_model refuses the cell as not_finite.
      if (!number && parse_cell(cell, decimal_comma, v) == csv_fault_kind::not_a_number) text[j] = true;
      if (t.quoted[at] && !number) quotes_text = true;
      if (!t.quoted[at] && number) quotes_text = true;
      if (!t.quoted[at]) all_quoted[j] = false;
    }
  std::vector<bool> factor(m, false);
  if (quoted_numbers) quoted_numbers->assign(m, false);
  for (std::size_t j = 0; j < m; ++j) {
    // quotes_text is gathered over all columns, so the first pass must end before this one starts.
    // With "A", "B" in one column and "1", "2" in another, the text proves that the file quotes
    // strings and the second column is a factor too; alone, it would be read as numbers and
    // flagged in quoted_numbers.
    factor[j] = text[j] || (quotes_text && all_quoted[j]);
    const bool as_factor = listed(spec.factors, t.columns[j]), as_number = listed(spec.numerics, t.columns[j]);
    if (quoted_numbers && !as_factor && !as_number && !text[j] && !quotes_text && all_quoted[j]) (*quoted_numbers)[j] = true;
    if (as_factor) factor[j] = true;
    if (as_number) factor[j] = false;
  }
  // A column of NA cells only is no factor: it is refused, or its sites left out.
  for (std::size_t j = 0; j < m; ++j) {
    bool any = false;
    for (std::size_t i = 0; i < n && !any; ++i) any = !missing_cell(t.cells[j * n + i]);
    if (!any && !listed(spec.factors, t.columns[j])) factor[j] = false;
    if (!any && quoted_numbers) (*quoted_numbers)[j] = false;
  }
  return factor;
}

// rows may be a subset of the table or reorder it: cells are looked up at rows[i], while the coded
// matrix is filled at i. On a false return, model may hold the columns coded before the fault.
bool code_model(const csv_table& t, const std::vector<int>& rows, const model_spec& spec, coded_model& model,
                model_fault& fault) {
  model = coded_model{};
  fault = model_fault{};
  for (const std::vector<std::string>* names : {&spec.factors, &spec.numerics})
    for (const std::string& name : *names)
      if (!listed(t.columns, name)) {
        fault.kind = model_fault_kind::unknown_column;
        fault.name = name;
        return false;
      }
  for (const std::string& name : spec.factors)
    if (listed(spec.numerics, name)) {
      fault.kind = model_fault_kind::both_kinds;
      fault.name = name;
      return false;
    }
  const std::size_t n_table = t.rows.size(), m = t.columns.size();
  const int n = static_cast<int>(rows.size());
  model.n = n;
  std::vector<bool> quoted_numbers;
  // Classification uses every row of the table, so a text value in a row absent from rows still
  // makes its column a factor.
  const std::vector<bool> factor = factor_columns(t, spec, &quoted_numbers);
  for (std::size_t j = 0; j < m; ++j)
    if (quoted_numbers[j]) model.quoted_numbers.push_back(t.columns[j]);
  const bool decimal_comma = t.separator == ';';
  auto refuse = [&](csv_fault_kind kind, std::size_t j, int row) {
    fault.kind = model_fault_kind::cell;
    fault.cell.kind = kind;
    fault.cell.line = t.lines[static_cast<std::size_t>(row)];
    // Fields count from 1 and the first holds the object names, so value column 0 is field 2.
    fault.cell.column = static_cast<std::int64_t>(j) + 2;
    fault.cell.column_name = t.columns[j];
    fault.cell.row_name = t.rows[static_cast<std::size_t>(row)];
    fault.cell.text = t.cells[j * n_table + static_cast<std::size_t>(row)];
    return false;
  };
  for (std::size_t j = 0; j < m; ++j) {
    const std::string* cells = t.cells.data() + j * n_table;
    // The whole column is checked for missing values first, so a missing cell is reported ahead of
    // a bad number higher up in the same column.
    for (int i = 0; i < n; ++i)
      if (missing_cell(cells[rows[i]])) return refuse(csv_fault_kind::missing_value, j, rows[i]);
    if (!factor[j]) {
      std::vector<double> column(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) {
        csv_fault_kind k = parse_cell(cells[rows[i]], decimal_comma, column[static_cast<std::size_t>(i)]);
        if (k != csv_fault_kind::none) return refuse(k, j, rows[i]);
      }
      model.names.push_back(t.columns[j]);
      model.x.insert(model.x.end(), column.begin(), column.end());
      continue;
    }
    model_factor f;
    f.name = t.columns[j];
    // Levels of the whole column, then those the analysis' sites have.
    std::set<std::string> all, present;
    // Blanks belong to a quoted level but not to an unquoted one: quoted "A " and unquoted A are
    // two levels. The loop over the sites below must apply the same rule, or a level in use would
    // be listed as dropped.
    for (std::size_t i = 0; i < n_table; ++i)
      if (!missing_cell(cells[i])) all.insert(t.quoted[j * n_table + i] ? cells[i] : trim(cells[i]));
    std::vector<std::string> site_level(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const std::size_t at = j * n_table + static_cast<std::size_t>(rows[i]);
      site_level[static_cast<std::size_t>(i)] = t.quoted[at] ? t.cells[at] : trim(t.cells[at]);
      present.insert(site_level[static_cast<std::size_t>(i)]);
    }
    f.levels.assign(present.begin(), present.end());  // std::string orders by bytes
    for (const std::string& level : all)
      if (!present.count(level)) f.dropped.push_back(level);
    std::map<std::string, int> index;
    for (std::size_t k = 0; k < f.levels.size(); ++k) index[f.levels[k]] = static_cast<int>(k);
    for (const std::string& level : site_level) f.level.push_back(index[level]);
    if (f.levels.size() < 2) {
      // A column of zeros under the factor's name, in its place: constant, so left out
      // where vegan's alias() names it.
      model.one_level.push_back(f.name);
      model.names.push_back(f.name);
      model.x.insert(model.x.end(), static_cast<std::size_t>(n), 0.0);
    } else {
      // Taken before the names are added, so it is the index of level 1's column; level k is at
      // first_dummy + k - 1. With levels A, B, C, a site of A gets 0 0, one of B gets 1 0 and one
      // of C gets 0 1.
      f.first_dummy = static_cast<int>(model.names.size());
      for (std::size_t k = 1; k < f.levels.size(); ++k) {
        model.names.push_back(f.name + f.levels[k]);
        for (int i = 0; i < n; ++i) model.x.push_back(f.level[static_cast<std::size_t>(i)] == static_cast<int>(k) ? 1.0 : 0.0);
      }
    }
    model.factors.push_back(std::move(f));
  }
  // Joined names can collide: level BC of factor A and level C of factor AB both give ABC.
  std::set<std::string> seen;
  for (const std::string& name : model.names)
    if (!seen.insert(name).second) {
      fault.kind = model_fault_kind::name_clash;
      fault.name = name;
      return false;
    }
  return true;
}

bool split_model(coded_model& model, const std::vector<std::string>& names, coded_model& z, std::string& unknown) {
  const std::size_t n = static_cast<std::size_t>(model.n);
  // The table's column of each coded column.
  std::vector<std::string> source = model.names;
  // Numbers and single-level factors already carry their table column's name; only dummies need
  // theirs replaced. A factor is therefore asked for by its own name, and all its dummies follow
  // it.
  for (const model_factor& f : model.factors)
    if (f.first_dummy >= 0)
      for (std::size_t k = 1; k < f.levels.size(); ++k) source[static_cast<std::size_t>(f.first_dummy) + k - 1] = f.name;
  for (const std::string& name : names)
    if (!listed(source, name)) {
      unknown = name;
      return false;
    }
  coded_model x;
  z = coded_model{};
  x.n = z.n = model.n;
  // Index of each coded column within its new model. Splitting F out of a, FB, FC, b sends FB and
  // FC to 0 and 1 in z, and a and b to 0 and 1 in x, so F's first_dummy goes from 1 to 0.
  std::vector<int> moved_to(model.names.size());
  for (std::size_t k = 0; k < model.names.size(); ++k) {
    coded_model& to = listed(names, source[k]) ? z : x;
    moved_to[k] = static_cast<int>(to.names.size());
    to.names.push_back(model.names[k]);
    to.x.insert(to.x.end(), model.x.begin() + static_cast<std::ptrdiff_t>(k * n),
                model.x.begin() + static_cast<std::ptrdiff_t>((k + 1) * n));
  }
  for (model_factor& f : model.factors) {
    coded_model& to = listed(names, f.name) ? z : x;
    if (f.first_dummy >= 0) f.first_dummy = moved_to[static_cast<std::size_t>(f.first_dummy)];
    to.factors.push_back(std::move(f));
  }
  for (const std::string& name : model.one_level) (listed(names, name) ? z : x).one_level.push_back(name);
  // Replaced last, since the loops above still read model; an unknown name returns earlier and
  // leaves model as it was.
  model = std::move(x);
  return true;
}
