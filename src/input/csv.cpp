// The CSV reader: the text is split into records of fields in one pass (the quoting
// rules decide where a record ends, not the line ends), then the header gives the
// column names and every other record one object.
#include "input/csv.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace {

struct field {
  std::string text;
  bool quoted = false;
};

struct record {
  std::vector<field> fields;
  int line = 0;
};

// The most frequent separator in the header line, outside quotes; 0 when none is there.
char detect_separator(const std::string& text, std::size_t start) {
  int comma = 0, semicolon = 0, tab = 0;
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

// Splits text into records. Returns false with fault set on a quoting error.
bool split_records(const std::string& text, std::size_t start, char separator,
                   std::vector<record>& records, csv_fault& fault) {
  std::size_t k = start;
  int line = 1;
  const std::size_t size = text.size();
  while (k < size) {
    record r;
    r.line = line;
    bool end_of_record = false;
    while (!end_of_record) {
      field f;
      // Blanks before an opening quote belong to no field.
      std::size_t q = k;
      while (q < size && is_blank(text[q]) && text[q] != separator) ++q;
      if (q < size && text[q] == '"') {
        f.quoted = true;
        int opened = line;
        k = q + 1;
        for (;;) {
          if (k >= size) {
            fault.kind = csv_fault_kind::unterminated_quote;
            fault.line = opened;
            fault.column = static_cast<int>(r.fields.size()) + 1;
            return false;
          }
          char c = text[k];
          if (c == '"') {
            if (k + 1 < size && text[k + 1] == '"') {
              f.text += '"';
              k += 2;
              continue;
            }
            ++k;
            break;
          }
          if (c == '\n') ++line;
          f.text += c;
          ++k;
        }
        while (k < size && is_blank(text[k]) && text[k] != separator) ++k;
        if (k < size && text[k] != separator && text[k] != '\n' && text[k] != '\r') {
          fault.kind = csv_fault_kind::text_after_quote;
          fault.line = line;
          fault.column = static_cast<int>(r.fields.size()) + 1;
          return false;
        }
      } else {
        while (k < size && text[k] != separator && text[k] != '\n' && text[k] != '\r') {
          if (text[k] == '"') {
            fault.kind = csv_fault_kind::stray_quote;
            fault.line = line;
            fault.column = static_cast<int>(r.fields.size()) + 1;
            return false;
          }
          f.text += text[k++];
        }
      }
      r.fields.push_back(std::move(f));
      if (k < size && text[k] == separator) {
        ++k;
        continue;
      }
      // A line end (CRLF, LF or a lone CR) or the end of the text ends the record.
      if (k < size && text[k] == '\r') ++k;
      if (k < size && text[k] == '\n') ++k;
      ++line;
      end_of_record = true;
    }
    bool empty_line = r.fields.size() == 1 && !r.fields[0].quoted &&
                      trimmed(r.fields[0].text, separator).empty();
    if (!empty_line) records.push_back(std::move(r));
  }
  return true;
}

}  // namespace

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

bool read_csv(const std::string& text, char separator, csv_table& table, csv_fault& fault) {
  table = csv_table{};
  fault = csv_fault{};
  std::size_t start = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  // Empty lines before the header do not count as a header.
  std::size_t probe = start;
  int header_line = 1;
  while (probe < text.size() && (text[probe] == '\n' || text[probe] == '\r' || is_blank(text[probe]))) {
    if (text[probe] == '\n') ++header_line;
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
  std::vector<record> records;
  if (!split_records(text, start, separator, records, fault)) return false;

  const record& header = records.front();
  const int width = static_cast<int>(header.fields.size());
  if (width < 2) {
    fault.kind = csv_fault_kind::no_columns;
    fault.line = header.line;
    return false;
  }
  table.corner = header.fields[0].quoted ? header.fields[0].text : trimmed(header.fields[0].text, separator);
  for (int j = 1; j < width; ++j) {
    const field& f = header.fields[j];
    table.columns.push_back(f.quoted ? f.text : trimmed(f.text, separator));
  }
  const int n = static_cast<int>(records.size()) - 1;
  if (n < 1) {
    fault.kind = csv_fault_kind::no_rows;
    fault.line = header.line;
    return false;
  }
  const int p = width - 1;
  table.values.assign(static_cast<std::size_t>(n) * p, 0.0);
  const bool decimal_comma = separator == ';';
  for (int i = 0; i < n; ++i) {
    const record& r = records[i + 1];
    const field& name = r.fields[0];
    std::string row_name = name.quoted ? name.text : trimmed(name.text, separator);
    if (static_cast<int>(r.fields.size()) != width) {
      fault.kind = csv_fault_kind::ragged_row;
      fault.line = r.line;
      fault.row_name = row_name;
      fault.fields = static_cast<int>(r.fields.size());
      fault.expected = width;
      return false;
    }
    if (row_name.empty()) {
      fault.kind = csv_fault_kind::empty_name;
      fault.line = r.line;
      fault.column = 1;
      return false;
    }
    for (int j = 0; j < p; ++j) {
      double v = 0;
      csv_fault_kind k = parse_cell(r.fields[j + 1].text, decimal_comma, v);
      if (k != csv_fault_kind::none) {
        fault.kind = k;
        fault.line = r.line;
        fault.column = j + 2;
        fault.column_name = table.columns[j];
        fault.row_name = row_name;
        fault.text = r.fields[j + 1].text;
        return false;
      }
      table.values[static_cast<std::size_t>(j) * n + i] = v;
    }
    table.rows.push_back(std::move(row_name));
    table.lines.push_back(r.line);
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
