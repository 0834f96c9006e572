// A table of numbers with names, read from CSV text as spreadsheets and R's write.csv
// write it: a header row, the object names in the first column, one object a row.
// Quoting follows RFC 4180 (a field in double quotes may hold separators, line ends
// and doubled quotes). The separator is a comma, a semicolon or a tab; with a
// semicolon a decimal comma is read too (R's write.csv2, spreadsheets in French).
// The numbers go straight into the table's final array: beside the text, the reader
// holds the values once (plus the slack of empty or multi-line records) and the names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct csv_table {
  std::string corner;                // header of the names column (often empty)
  std::vector<std::string> columns;  // names of the value columns, as read
  std::vector<std::string> rows;     // object names, as read
  std::vector<std::int64_t> lines;   // line of the file where each object's row starts
  std::int64_t header_line = 1;      // line of the header row
  // rows x columns, column by column. NaN for a missing cell (with missing_allowed)
  // and for a cell that is no number (with text_cells).
  std::vector<double> values;
  // With text_cells: every value cell as read (quotes taken off), column by column,
  // and 1 where the cell was written in double quotes.
  std::vector<std::string> cells;
  std::vector<unsigned char> quoted;
  bool any_missing = false;  // a cell is NA or empty (with missing_allowed)
  char separator = ',';
};

struct csv_options {
  bool text_cells = false;       // keep the cells' text; a cell that is no number is no fault
  bool missing_allowed = false;  // NA and empty cells are read as NaN, not refused
  // Names (and text cells) are UTF-8, and one that is not is refused; with latin1 they
  // are Latin-1 and turned into UTF-8.
  bool latin1 = false;
};

enum class csv_fault_kind {
  none,
  empty_file,          // no header row
  no_separator,        // the header holds none of the separators
  unterminated_quote,  // a quoted field runs to the end of the text
  text_after_quote,    // a quoted field is followed by more than a separator or line end
  stray_quote,         // a double quote inside an unquoted field
  ragged_row,          // a row with another number of fields than the header
  no_columns,          // the header has no value column
  no_rows,             // no row after the header
  empty_name,          // an object without a name
  missing_value,       // NA or an empty cell
  not_a_number,        // a cell that is no number
  not_finite,          // a number too large for a double, or inf / nan
  not_utf8,            // a name (or text cell) that is not valid UTF-8
};

struct csv_fault {
  csv_fault_kind kind = csv_fault_kind::none;
  std::int64_t line = 0;     // 1-based line of the file
  std::int64_t column = 0;   // 1-based field (1 is the names column), or 0
  std::string column_name;   // header of that column, when known
  std::string row_name;      // name of the object of that row, when known
  std::string text;          // the cell as read (not_a_number, not_finite, not_utf8)
  std::int64_t fields = 0;   // ragged_row: the fields found
  std::int64_t expected = 0; // ragged_row: the fields of the header
};

// Reads text into table. separator 0 detects it from the header: the most frequent of
// comma, semicolon and tab outside quotes (comma first on a tie). A byte-order mark at
// the start is skipped, lines may end in CRLF, LF or a lone CR (inside quotes too, for
// the lines counted), and empty lines are skipped. Returns false with fault set at the
// first problem.
bool read_csv(const std::string& text, char separator, csv_table& table, csv_fault& fault,
              const csv_options& options = {});

// Whether text is valid UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool valid_utf8(const std::string& text);

// One number of a cell, as read_csv converts it: blanks around it and a leading '+' are
// allowed; with decimal_comma, one ',' stands for the decimal point. Returns the kind
// of the problem (none, missing_value, not_a_number or not_finite).
csv_fault_kind parse_cell(const std::string& cell, bool decimal_comma, double& value);

// The field as written into a CSV file: as it is, or in double quotes (inner quotes
// doubled) when it holds the separator, a quote, a line end or blanks at its ends.
std::string csv_field(const std::string& text, char separator = ',');
