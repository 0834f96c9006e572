// Fuzz target: the CSV reader of canordo-batch and what the program does next with a
// table. The first byte chooses the separator and the reader's options, the rest is
// the file. A table read is written back with csv_field and must read back the same;
// its names are checked and matched, and an explanatory table is coded as a model.
// Every check is a promise of input/csv.h, names.h or model.h; a broken one traps.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "input/csv.h"
#include "input/model.h"
#include "input/names.h"

#define CHECK(c) \
  do {           \
    if (!(c)) __builtin_trap(); \
  } while (0)

namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Lines of the text as the reader counts them: LF, CRLF and a lone CR end one.
std::int64_t line_count(const std::string& text) {
  std::int64_t lines = 1;
  for (std::size_t k = 0; k < text.size(); ++k)
    if (text[k] == '\n' || (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n'))) ++lines;
  return lines;
}

void check_fault(const csv_fault& f, const std::string& text) {
  CHECK(f.kind != csv_fault_kind::none);
  CHECK(f.line >= (f.kind == csv_fault_kind::empty_file ? 0 : 1) && f.line <= line_count(text));
  CHECK(f.column >= 0);
  if (f.kind == csv_fault_kind::ragged_row) CHECK(f.fields != f.expected);
}

void check_table(const csv_table& t, const std::string& text, char separator, const csv_options& o) {
  const std::size_t n = t.rows.size(), p = t.columns.size();
  CHECK(n >= 1 && p >= 1);  // else no_rows or no_columns
  CHECK(t.values.size() == n * p);
  CHECK(t.lines.size() == n);
  CHECK(separator == 0 ? (t.separator == ',' || t.separator == ';' || t.separator == '\t') : t.separator == separator);
  // Rows in the order of the file, below the header.
  CHECK(t.header_line >= 1 && (n == 0 || t.lines[0] > t.header_line));
  for (std::size_t i = 1; i < n; ++i) CHECK(t.lines[i] > t.lines[i - 1]);
  CHECK(t.lines[n - 1] <= line_count(text));
  // Names are UTF-8 (latin1 turns them into it) and objects have one.
  CHECK(valid_utf8(t.corner));
  for (const std::string& s : t.columns) CHECK(valid_utf8(s));
  for (const std::string& s : t.rows) CHECK(!s.empty() && valid_utf8(s));
  // A NaN only for a missing cell or (with text_cells) text; numbers are finite.
  bool any_nan = false;
  for (double v : t.values) {
    CHECK(std::isnan(v) || std::isfinite(v));
    any_nan = any_nan || std::isnan(v);
  }
  if (!o.missing_allowed && !o.text_cells) CHECK(!any_nan);
  if (!o.missing_allowed) CHECK(!t.any_missing);
  if (t.any_missing) CHECK(any_nan);
  if (!o.text_cells) {
    CHECK(t.cells.empty() && t.quoted.empty());
    return;
  }
  // Each cell's text converts to its value as parse_cell does it.
  CHECK(t.cells.size() == n * p && t.quoted.size() == n * p);
  for (std::size_t k = 0; k < t.cells.size(); ++k) {
    CHECK(valid_utf8(t.cells[k]) && t.quoted[k] <= 1);
    double v = 0;
    csv_fault_kind kind = parse_cell(t.cells[k], t.separator == ';', v);
    CHECK(kind == csv_fault_kind::none ? same_bits(v, t.values[k]) : std::isnan(t.values[k]));
  }
}

// The table written with csv_field (numbers in 17 digits, NaN as NA, or the cells as
// read) and read again: the same names, values and cells.
void check_written_back(const csv_table& t, const csv_options& o) {
  if (t.corner.compare(0, 3, "\xEF\xBB\xBF") == 0) return;  // would read as a byte-order mark
  const std::size_t n = t.rows.size(), p = t.columns.size();
  const char s = t.separator;
  std::string out = csv_field(t.corner, s);
  for (const std::string& c : t.columns) out += s + csv_field(c, s);
  out += '\n';
  for (std::size_t i = 0; i < n; ++i) {
    out += csv_field(t.rows[i], s);
    for (std::size_t j = 0; j < p; ++j) {
      const double v = t.values[j * n + i];
      char number[40];
      std::snprintf(number, sizeof number, "%.17g", v);
      out += s + (o.text_cells ? csv_field(t.cells[j * n + i], s) : std::isnan(v) ? "NA" : std::string(number));
    }
    out += '\n';
  }
  csv_options again = o;
  again.latin1 = false;  // the names are UTF-8 now
  csv_table u;
  csv_fault f;
  CHECK(read_csv(out, s, u, f, again));
  CHECK(u.corner == t.corner && u.columns == t.columns && u.rows == t.rows && u.cells == t.cells);
  for (std::size_t k = 0; k < t.values.size(); ++k)
    CHECK(std::isnan(t.values[k]) ? std::isnan(u.values[k]) : same_bits(u.values[k], t.values[k]));
}

// The names as canordo-batch checks them; true when the table would be taken.
bool check_names(const csv_table& t) {
  name_fault f;
  if (find_duplicate(t, f)) {
    CHECK(f.kind == name_fault_kind::duplicate && f.line < f.other_line);
    return false;
  }
  if (find_bad_column_name(t, f)) {
    CHECK(f.kind == name_fault_kind::empty_column_name || f.kind == name_fault_kind::duplicate_column);
    CHECK(f.line == t.header_line && f.column >= 2);
    return false;
  }
  // Matched with itself, and with a copy of its rows reversed, both ways.
  const std::size_t n = t.rows.size();
  csv_table reversed = t;
  std::reverse(reversed.rows.begin(), reversed.rows.end());
  std::reverse(reversed.lines.begin(), reversed.lines.end());
  std::vector<int> order;
  CHECK(match_rows(t, t, order, f));
  for (std::size_t i = 0; i < n; ++i) CHECK(order[i] == static_cast<int>(i));
  CHECK(match_rows(t, reversed, order, f));
  for (std::size_t i = 0; i < n; ++i) CHECK(order[i] == static_cast<int>(n - 1 - i));
  CHECK(match_rows(reversed, t, order, f));
  for (std::size_t i = 0; i < n; ++i) CHECK(order[i] == static_cast<int>(n - 1 - i));
  return true;
}

void check_model(const coded_model& m, const std::vector<bool>& factor, std::size_t sites) {
  CHECK(m.n == static_cast<int>(sites));
  CHECK(m.x.size() == sites * m.names.size());
  for (std::size_t a = 0; a < m.names.size(); ++a)
    for (std::size_t b = a + 1; b < m.names.size(); ++b) CHECK(m.names[a] != m.names[b]);  // else name_clash
  CHECK(m.factors.size() == static_cast<std::size_t>(std::count(factor.begin(), factor.end(), true)));
  for (const model_factor& f : m.factors) {
    CHECK(f.level.size() == sites);
    CHECK(std::adjacent_find(f.levels.begin(), f.levels.end(), std::greater_equal<>()) == f.levels.end());
    for (int l : f.level) CHECK(l >= 0 && static_cast<std::size_t>(l) < f.levels.size());
    if (f.levels.size() < 2) {
      CHECK(f.first_dummy == -1);
      continue;
    }
    // Its dummies: one for each level after the first, 1 where the site has it.
    CHECK(f.first_dummy >= 0 && f.first_dummy + f.levels.size() - 1 <= m.names.size());
    for (std::size_t k = 1; k < f.levels.size(); ++k) {
      const std::size_t c = static_cast<std::size_t>(f.first_dummy) + k - 1;
      CHECK(m.names[c] == f.name + f.levels[k]);
      for (std::size_t i = 0; i < sites; ++i)
        CHECK(m.x[c * sites + i] == (f.level[i] == static_cast<int>(k) ? 1.0 : 0.0));
    }
  }
}

// The table as an explanatory table: sites with a missing cell found, the others
// coded as a model, in the table's order and reversed, then split in two.
void check_coding(const csv_table& t, bool quoted_factors) {
  const std::size_t n = t.rows.size(), p = t.columns.size();
  model_spec spec;
  if (quoted_factors)
    for (std::size_t j = 0; j < p; ++j)
      if (std::any_of(t.quoted.begin() + j * n, t.quoted.begin() + (j + 1) * n, [](unsigned char q) { return q; }))
        spec.factors.push_back(t.columns[j]);
  const std::vector<bool> factor = factor_columns(t, spec);
  CHECK(factor.size() == p);
  for (std::size_t j = 0; j < p; ++j)
    if (std::find(spec.factors.begin(), spec.factors.end(), t.columns[j]) != spec.factors.end()) CHECK(factor[j]);

  // A table of the names alone as Y: the sites missing are those with a missing cell.
  csv_table names = t;
  names.columns.clear();
  names.values.clear();
  std::vector<int> identity(n), kept;
  for (std::size_t i = 0; i < n; ++i) identity[i] = static_cast<int>(i);
  const std::vector<bool> missing = rows_with_missing(names, t, identity);
  CHECK(missing.size() == n);
  for (std::size_t i = 0; i < n; ++i) {
    bool any = false;
    for (std::size_t j = 0; j < p; ++j) any = any || missing_cell(t.cells[j * n + i]);
    CHECK(missing[i] == any);
    if (!any) kept.push_back(static_cast<int>(i));
  }

  coded_model m;
  model_fault f;
  if (std::find(missing.begin(), missing.end(), true) != missing.end()) {
    CHECK(!code_model(t, identity, spec, m, f));
    CHECK(f.kind == model_fault_kind::cell || f.kind == model_fault_kind::name_clash);
  }
  if (!code_model(t, kept, spec, m, f)) {
    CHECK(f.kind == model_fault_kind::cell || f.kind == model_fault_kind::name_clash);
    if (f.kind == model_fault_kind::cell) {
      CHECK(f.cell.kind == csv_fault_kind::not_a_number || f.cell.kind == csv_fault_kind::not_finite);
      CHECK(std::find(t.lines.begin(), t.lines.end(), f.cell.line) != t.lines.end());
    }
    return;
  }
  check_model(m, factor, kept.size());

  // The same sites reversed: the same columns, each reversed.
  std::vector<int> back(kept.rbegin(), kept.rend());
  coded_model r;
  CHECK(code_model(t, back, spec, r, f));
  check_model(r, factor, back.size());
  CHECK(r.names == m.names);
  const std::size_t k = kept.size();
  for (std::size_t c = 0; c < m.names.size(); ++c)
    for (std::size_t i = 0; i < k; ++i) CHECK(same_bits(r.x[c * k + i], m.x[c * k + k - 1 - i]));

  // The first column taken out, as --condition does: every coded column lands once.
  coded_model z;
  std::string unknown;
  const std::size_t columns = m.names.size();
  CHECK(split_model(m, {t.columns[0]}, z, unknown));
  CHECK(m.names.size() + z.names.size() == columns && !z.names.empty());
  CHECK(m.x.size() == k * m.names.size() && z.x.size() == k * z.names.size());
  CHECK(!split_model(m, {t.columns[0]}, z, unknown) && unknown == t.columns[0]);  // no longer there
}

}  // namespace

// A lone CR ends a line as LF does: the text with each turned into LF reads the same
// way, at the same lines (only the text of quoted fields differs).
void check_lone_cr(const std::string& text, bool read, const csv_table& t, const csv_fault& fault, char separator,
                   const csv_options& o) {
  std::string lf = text;
  for (std::size_t k = 0; k < lf.size(); ++k)
    if (lf[k] == '\r' && (k + 1 == lf.size() || lf[k + 1] != '\n')) lf[k] = '\n';
  if (lf == text) return;
  csv_table u;
  csv_fault f;
  CHECK(read_csv(lf, separator, u, f, o) == read);
  CHECK(f.kind == fault.kind && f.line == fault.line && f.column == fault.column);
  if (read) CHECK(u.header_line == t.header_line && u.lines == t.lines);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // Bits of the first byte: the separator (or the reader's detection), the options,
  // and whether the quoted columns are named as factors.
  const std::uint8_t choice = data[0];
  const char separators[] = {0, ',', ';', '\t'};
  const char separator = separators[choice & 3];
  csv_options o;
  o.text_cells = choice & 4;
  o.missing_allowed = choice & 8;
  o.latin1 = choice & 16;
  const bool quoted_factors = choice & 32;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  csv_table t;
  csv_fault fault;
  const bool read = read_csv(text, separator, t, fault, o);
  check_lone_cr(text, read, t, fault, separator, o);
  if (!read) {
    check_fault(fault, text);
    // A header without a separator read again with a comma given: the header row has
    // one field, and both faults name its line.
    if (fault.kind == csv_fault_kind::no_separator) {
      csv_fault comma;
      CHECK(!read_csv(text, ',', t, comma, o));
      if (comma.kind == csv_fault_kind::no_columns) CHECK(comma.line == fault.line);
    }
    return 0;
  }
  CHECK(fault.kind == csv_fault_kind::none);
  check_table(t, text, separator, o);
  check_written_back(t, o);
  if (check_names(t) && o.text_cells) check_coding(t, quoted_factors);
  return 0;
}
