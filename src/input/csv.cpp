// The CSV reader: the text is read one record at a time (the quoting rules decide
// where a record ends, not the line ends) into fields that are reused from record to
// record; the header gives the column names, and every other record one object whose
// numbers go straight into the table's array.
#include "input/csv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace {

struct field {
  std::string text;
  bool quoted = false;
};

// The fields of one record; `count` of them are in use, the others kept for reuse.
struct record {
  std::vector<field> fields;
  std::size_t count = 0;
  std::int64_t line = 0;
  field& add() {
    if (count == fields.size()) fields.emplace_back();
    field& f = fields[count++];
    f.text.clear();
    f.quoted = false;
    return f;
  }
};

// The most frequent separator in the header line, outside quotes; 0 when none is there.
char detect_separator(const std::string& text, std::size_t start) {
  std::int64_t comma = 0, semicolon = 0, tab = 0;
  bool quoted = false;
  for (std::size_t k = start; k < text.size(); ++k) {
    char c = text[k];
    if (c == '"') quoted = !quoted;  // a doubled quote toggles twice
    else if (quoted) continue;
    else if (c == '\n' || c == '\r') break;
    else if (c == ',') ++comma;
    else if (c == ';') ++semicolon;
    else if (c == '\t') ++tab;
  }
  if (comma == 0 && semicolon == 0 && tab == 0) return 0;
  if (comma >= semicolon && comma >= tab) return ',';
  return semicolon >= tab ? ';' : '\t';
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& s, char separator) {
  std::size_t b = 0, e = s.size();
  // A tab that separates fields is never part of one.
  auto blank = [separator](char c) { return c == ' ' || (c == '\t' && separator != '\t'); };
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Reads the records of text one at a time.
class record_reader {
 public:
  record_reader(const std::string& text, std::size_t start, char separator)
      : text_(text), k_(start), separator_(separator) {}

  // The next record that is not an empty line into r; false at the end of the text or
  // on a quoting error (then fault is set).
  bool next(record& r, csv_fault& fault) {
    while (k_ < text_.size()) {
      if (!one(r, fault)) return false;
      bool empty_line = r.count == 1 && !r.fields[0].quoted && trimmed(r.fields[0].text, separator_).empty();
      if (!empty_line) return true;
    }
    return false;
  }

 private:
  bool one(record& r, csv_fault& fault) {
    const std::size_t size = text_.size();
    r.count = 0;
    r.line = line_;
    for (;;) {
      field& f = r.add();
      const std::int64_t column = static_cast<std::int64_t>(r.count);
      // Blanks before an opening quote belong to no field.
      std::size_t q = k_;
      while (q < size && is_blank(text_[q]) && text_[q] != separator_) ++q;
      if (q < size && text_[q] == '"') {
        f.quoted = true;
        const std::int64_t opened = line_;
        k_ = q + 1;
        for (;;) {
          if (k_ >= size) return refuse(fault, csv_fault_kind::unterminated_quote, opened, column);
          char c = text_[k_];
          if (c == '"') {
            if (k_ + 1 < size && text_[k_ + 1] == '"') {
              f.text += '"';
              k_ += 2;
              continue;
            }
            ++k_;
            break;
          }
          // A line end inside the field: LF, or a CR not followed by one.
          if (c == '\n' || (c == '\r' && (k_ + 1 == size || text_[k_ + 1] != '\n'))) ++line_;
          f.text += c;
          ++k_;
        }
        while (k_ < size && is_blank(text_[k_]) && text_[k_] != separator_) ++k_;
        if (k_ < size && text_[k_] != separator_ && text_[k_] != '\n' && text_[k_] != '\r')
          return refuse(fault, csv_fault_kind::text_after_quote, line_, column);
      } else {
        const std::size_t begin = k_;
        while (k_ < size && text_[k_] != separator_ && text_[k_] != '\n' && text_[k_] != '\r') {
          if (text_[k_] == '"') return refuse(fault, csv_fault_kind::stray_quote, line_, column);
          ++k_;
        }
        f.text.assign(text_, begin, k_ - begin);
      }
      if (k_ < size && text_[k_] == separator_) {
        ++k_;
        continue;
      }
      // A line end (CRLF, LF or a lone CR) or the end of the text ends the record.
      if (k_ < size && text_[k_] == '\r') ++k_;
      if (k_ < size && text_[k_] == '\n') ++k_;
      ++line_;
      return true;
    }
  }

  bool refuse(csv_fault& fault, csv_fault_kind kind, std::int64_t line, std::int64_t column) {
    fault.kind = kind;
    fault.line = line;
    fault.column = column;
    k_ = text_.size();
    return false;
  }

  const std::string& text_;
  std::size_t k_;
  char separator_;
  std::int64_t line_ = 1;
};

// The records after the header can be no more than the line ends after it, plus one:
// the array of values is sized once to that bound.
// At most as many records as lines, and as the separators allow: every record kept has
// `separators_per_record` of them (quoted ones count too, so this is a bound), which keeps
// the bound within the text's size when most lines are empty or inside quotes.
std::size_t records_bound(const std::string& text, std::size_t from, char separator,
                          std::size_t separators_per_record) {
  std::size_t ends = 0, separators = 0;
  for (std::size_t k = from; k < text.size(); ++k) {
    if (text[k] == '\n' || (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n'))) ++ends;
    if (text[k] == separator) ++separators;
  }
  return std::min(ends, separators / separators_per_record) + 1;
}

std::string latin1_to_utf8(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A name as the table keeps it: checked as UTF-8, or turned from Latin-1 into UTF-8.
bool take_name(std::string& name, const csv_options& options, csv_fault& fault, std::int64_t line,
               std::int64_t column) {
  if (options.latin1) {
    name = latin1_to_utf8(name);
    return true;
  }
  if (valid_utf8(name)) return true;
  fault.kind = csv_fault_kind::not_utf8;
  fault.line = line;
  fault.column = column;
  fault.text = name;
  return false;
}

}  // namespace

bool valid_utf8(const std::string& text) {
  const std::size_t size = text.size();
  for (std::size_t k = 0; k < size;) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (c < 0x80) {
      ++k;
      continue;
    }
    std::size_t extra;
    std::uint32_t code, least;
    if (c >= 0xC2 && c <= 0xDF) extra = 1, code = c & 0x1F, least = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) extra = 2, code = c & 0x0F, least = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) extra = 3, code = c & 0x07, least = 0x10000;
    else return false;
    for (std::size_t e = 1; e <= extra; ++e) {
      if (k + e >= size) return false;
      const unsigned char d = static_cast<unsigned char>(text[k + e]);
      if ((d & 0xC0) != 0x80) return false;
      code = (code << 6) | (d & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    k += extra + 1;
  }
  return true;
}

csv_fault_kind parse_cell(const std::string& cell, bool decimal_comma, double& value) {
  std::string s = trimmed(cell, 0);
  if (s.empty() || s == "NA") return csv_fault_kind::missing_value;
  if (decimal_comma) {
    std::size_t comma = s.find(',');
    if (comma != std::string::npos && s.find(',', comma + 1) == std::string::npos &&
        s.find('.') == std::string::npos)
      s[comma] = '.';
  }
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (*first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+') ++first;
  double v = 0;
  auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
  if (ec == std::errc::result_out_of_range && end == last) {
    // from_chars leaves v unset out of range: strtod tells an overflow (not finite)
    // from an underflow, whose nearest double it returns (0 or a subnormal).
    std::string digits(first, last);
    double nearest = std::strtod(digits.c_str(), nullptr);
    if (!std::isfinite(nearest) || std::fabs(nearest) == HUGE_VAL) return csv_fault_kind::not_finite;
    v = nearest;
    ec = std::errc();
  }
  if (ec != std::errc() || end != last) return csv_fault_kind::not_a_number;
  if (!std::isfinite(v)) return csv_fault_kind::not_finite;
  value = v;
  return csv_fault_kind::none;
}

bool read_csv(const std::string& text, char separator, csv_table& table, csv_fault& fault,
              const csv_options& options) {
  table = csv_table{};
  fault = csv_fault{};
  std::size_t start = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  // Empty lines before the header do not count as a header; they end as the records'
  // lines do (LF, CRLF or a lone CR), so that the header's line is the one the reader gives.
  std::size_t probe = start;
  std::int64_t header_line = 1;
  while (probe < text.size() && (text[probe] == '\n' || text[probe] == '\r' || is_blank(text[probe]))) {
    if (text[probe] == '\n' || (text[probe] == '\r' && (probe + 1 == text.size() || text[probe + 1] != '\n')))
      ++header_line;
    ++probe;
  }
  if (probe >= text.size()) {
    fault.kind = csv_fault_kind::empty_file;
    return false;
  }
  if (separator == 0) separator = detect_separator(text, probe);
  if (separator == 0) {
    fault.kind = csv_fault_kind::no_separator;
    fault.line = header_line;
    return false;
  }
  table.separator = separator;
  record_reader reader(text, start, separator);
  record r;
  if (!reader.next(r, fault)) return false;  // a quoting error in the header

  const std::size_t width = r.count;
  table.header_line = r.line;
  if (width < 2) {
    fault.kind = csv_fault_kind::no_columns;
    fault.line = r.line;
    return false;
  }
  table.corner = r.fields[0].quoted ? r.fields[0].text : trimmed(r.fields[0].text, separator);
  if (!take_name(table.corner, options, fault, r.line, 1)) return false;
  for (std::size_t j = 1; j < width; ++j) {
    const field& f = r.fields[j];
    table.columns.push_back(f.quoted ? f.text : trimmed(f.text, separator));
    if (!take_name(table.columns.back(), options, fault, r.line, static_cast<std::int64_t>(j) + 1)) return false;
  }
  const std::size_t p = width - 1;
  // Values go into columns of `bound` rows, squeezed to the rows read at the end.
  const std::size_t bound = records_bound(text, start, separator, p);
  if (bound > std::numeric_limits<std::size_t>::max() / sizeof(double) / p) throw std::bad_alloc();
  table.values.assign(bound * p, 0.0);
  if (options.text_cells) {
    table.cells.resize(bound * p);
    table.quoted.assign(bound * p, 0);
  }
  const bool decimal_comma = separator == ';';
  const double missing = std::numeric_limits<double>::quiet_NaN();
  std::size_t n = 0;
  while (reader.next(r, fault)) {
    const field& name = r.fields[0];
    std::string row_name = name.quoted ? name.text : trimmed(name.text, separator);
    if (r.count != width) {
      fault.kind = csv_fault_kind::ragged_row;
      fault.line = r.line;
      fault.row_name = row_name;
      fault.fields = static_cast<std::int64_t>(r.count);
      fault.expected = static_cast<std::int64_t>(width);
      return false;
    }
    if (row_name.empty()) {
      fault.kind = csv_fault_kind::empty_name;
      fault.line = r.line;
      fault.column = 1;
      return false;
    }
    if (!take_name(row_name, options, fault, r.line, 1)) return false;
    for (std::size_t j = 0; j < p; ++j) {
      const field& cell = r.fields[j + 1];
      const std::size_t at = j * bound + n;
      double v = 0;
      csv_fault_kind k = parse_cell(cell.text, decimal_comma, v);
      if (k == csv_fault_kind::missing_value && options.missing_allowed) {
        v = missing;
        table.any_missing = true;
      } else if (k == csv_fault_kind::not_a_number && options.text_cells) {
        v = missing;
      } else if (k != csv_fault_kind::none) {
        fault.kind = k;
        fault.line = r.line;
        fault.column = static_cast<std::int64_t>(j) + 2;
        fault.column_name = table.columns[j];
        fault.row_name = row_name;
        fault.text = cell.text;
        return false;
      }
      table.values[at] = v;
      if (options.text_cells) {
        table.cells[at] = cell.text;
        if (!take_name(table.cells[at], options, fault, r.line, static_cast<std::int64_t>(j) + 2)) {
          fault.column_name = table.columns[j];
          fault.row_name = row_name;
          return false;
        }
        table.quoted[at] = cell.quoted ? 1 : 0;
      }
    }
    table.rows.push_back(std::move(row_name));
    table.lines.push_back(r.line);
    ++n;
  }
  if (fault.kind != csv_fault_kind::none) return false;
  if (n < 1) {
    fault.kind = csv_fault_kind::no_rows;
    fault.line = table.header_line;
    return false;
  }
  // Column j moves from j * bound to j * n: forward, so nothing is read after it is overwritten.
  if (n < bound) {
    for (std::size_t j = 1; j < p; ++j)
      for (std::size_t i = 0; i < n; ++i) {
        table.values[j * n + i] = table.values[j * bound + i];
        if (options.text_cells) {
          table.cells[j * n + i] = std::move(table.cells[j * bound + i]);
          table.quoted[j * n + i] = table.quoted[j * bound + i];
        }
      }
    table.values.resize(n * p);
    if (options.text_cells) {
      table.cells.resize(n * p);
      table.quoted.resize(n * p);
    }
  }
  return true;
}

std::string csv_field(const std::string& text, char separator) {
  bool quote = text.empty() ? false
                            : (is_blank(text.front()) || is_blank(text.back()));
  for (char c : text)
    if (c == separator || c == '"' || c == '\n' || c == '\r') quote = true;
  if (!quote) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}
