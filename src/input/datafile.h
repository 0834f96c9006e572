// The data file as a function of its text: the counts record n, p, m, then one record
// per object holding its p values of Y and its m values of X, all in free format
// (textio/listread.h). No prompt, channel or message here: a fault comes back as a
// data_error saying what and where, and each front end words it.
//
// Two ways in:
//   - parse_data_text(text, table, err): the whole text at once, for front ends that
//     read the file themselves (canordo-batch --data FILE).
//   - parse_counts, then parse_records: the same in two phases over any character
//     source, so that the caller checks the counts against its own limits before any
//     storage is set aside, and may read its file block by block as it goes (the
//     console reads pipes and devices this way).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "textio/char_source.h"
#include "textio/listread.h"

// The data of a run. y holds Y (n x p) and x holds X (n x m) column by column with
// leading dimension n: y(i, j) is y[(j - 1) * n + (i - 1)], i and j from 1. A count of
// zero or less reads no values of that kind (its matrix is then empty).
struct data_table {
  int n = 0, p = 0, m = 0;
  std::vector<double> y, x;
};

enum class data_fault {
  none,
  end_of_file,         // the text ends before the counts or the n records are complete
  read_start,          // the text ended on the previous record's last line, without a line end
  bad_number,          // a field that is not a number (a letter, a quote, a lone sign)
  bad_integer,         // a decimal point or an exponent letter in a count
  bad_exponent,        // an exponent marker without digits, or an exponent above 99999999
  bad_repeat,          // a repeat factor of zero or a negative one
  count_out_of_range,  // a count outside the signed 32-bit range
  not_finite,          // a value too large for a double (1e999)
  too_many_values,     // parse_data_text only: more values than its limit
};

// Where and what. object is 0 in the counts record, else 1..n. In the counts record,
// matrix is 0 and variable is the count (1 n, 2 p, 3 m); in an object record, matrix is
// 'Y' or 'X' and variable the column (from 1), or 0 at the record's start.
struct data_error {
  data_fault fault = data_fault::none;
  int object = 0;
  char matrix = 0;
  int variable = 0;
  // A bad value's characters, at most 40 (from a source read in pieces, those in hand).
  std::string text;
};

// Phase 1: the counts record. Counts the record does not supply (a slash, empty values)
// stay 0. A count outside the 32-bit range is kept as the nearest 32-bit value (its
// sign's limit), all three are read, and the first such count is reported as
// count_out_of_range; any other fault leaves the counts read so far.
bool parse_counts(char_source& src, list_scanner& s, int& n, int& p, int& m, data_error& err);

// Phase 2: the n object records, into y (n x p) and x (n x m) with leading dimension ld,
// column by column as in data_table. Elements a record does not supply (a slash, empty
// values) keep what they held. Each record is checked for values that are not finite
// once it is read: the first such value in Y, then in X, is reported as not_finite.
bool parse_records(char_source& src, list_scanner& s, int n, int p, int m, double* y,
                   double* x, int ld, data_error& err);

// The largest number of values (n p + n m) parse_data_text sets storage aside for.
constexpr long long data_value_limit = 1LL << 26;

// Both phases over a text held whole; out receives the counts and both matrices (the
// elements no record supplies are 0). More than max_values values is too_many_values,
// reported before any storage is set aside. The checks an analysis needs (n >= 2,
// p >= 1, m <= n, the program's capacity) are the caller's. Safe to call from several
// threads at once.
bool parse_data_text(std::string_view text, data_table& out, data_error& err,
                     long long max_values = data_value_limit);

// A short English description of a fault, with its place, for messages:
//   "object 3, variable Y 2: not a number: 'x1'".
std::string describe(const data_error& err);
