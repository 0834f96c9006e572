// The data file: the counts record, then the object records, each read as one
// free-format statement.
#include "input/datafile.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Each scan_status has its own case; the return after the switch serves only a value outside the
// enumeration.
data_fault fault_of(scan_status st) {
  switch (st) {
    case scan_status::ok:
      return data_fault::none;
    case scan_status::end_of_file:
      return data_fault::end_of_file;
    case scan_status::read_start:
      return data_fault::read_start;
    case scan_status::bad_number:
      return data_fault::bad_number;
    case scan_status::bad_integer:
      return data_fault::bad_integer;
    case scan_status::bad_exponent:
      return data_fault::bad_exponent;
    case scan_status::bad_repeat:
      return data_fault::bad_repeat;
  }
  return data_fault::bad_number;
}

// Returns false every time, so a caller can fill err and leave in one return statement. Object 0
// with matrix 0 marks the counts record.
bool failed(const list_scanner& s, int object, char matrix, int variable, data_error& err) {
  err.fault = fault_of(s.status);
  err.object = object;
  err.matrix = matrix;
  err.variable = variable;
  err.text = s.bad_text;
  return false;
}

// The first value of row i (columns 1..count of a, leading dimension ld) that is not
// finite, or 0.
int first_not_finite(const double* a, int i, int count, int ld) {
  // Column j of row i sits at (j - 1) * ld + (i - 1); the cast to size_t comes first so that the
  // product isn't computed in int.
  for (int j = 1; j <= count; ++j)
    if (!std::isfinite(a[static_cast<std::size_t>(j - 1) * ld + (i - 1)])) return j;
  return 0;
}

}  // namespace

bool parse_counts(char_source& src, list_scanner& s, int& n, int& p, int& m, data_error& err) {
  err = data_error{};
  n = p = m = 0;
  int* counts[] = {&n, &p, &m};
  // The sign tells on which side of the 32-bit range a count fell, 0 meaning inside it.
  int outside[3] = {0, 0, 0};
  if (!list_begin(s, src)) return failed(s, 0, 0, 1, err);
  for (int k = 0; k < 3; ++k) {
    if (!list_int(s, *counts[k], &outside[k])) return failed(s, 0, 0, k + 1, err);
    // The loop goes on after a count out of range: 3000000000 leaves INT_MAX in n, and p and m are
    // still read. A scan fault in a later count is therefore reported instead of the range fault.
    if (outside[k] != 0) *counts[k] = outside[k] > 0 ? INT_MAX : INT_MIN;
  }
  list_end(s);
  for (int k = 0; k < 3; ++k)
    if (outside[k] != 0) {
      err.fault = data_fault::count_out_of_range;
      err.variable = k + 1;
      return false;
    }
  return true;
}

// ld must be at least n, or the columns would overlap. With n zero or negative no record is read
// and the result is true.
bool parse_records(char_source& src, list_scanner& s, int n, int p, int m, double* y,
                   double* x, int ld, data_error& err) {
  err = data_error{};
  for (int i = 1; i <= n; ++i) {
    if (!list_begin(s, src)) return failed(s, i, 'Y', 0, err);
    for (int j = 1; j <= p; ++j)
      if (!list_real(s, y[static_cast<std::size_t>(j - 1) * ld + (i - 1)]))
        return failed(s, i, 'Y', j, err);
    for (int k = 1; k <= m; ++k)
      if (!list_real(s, x[static_cast<std::size_t>(k - 1) * ld + (i - 1)]))
        return failed(s, i, 'X', k, err);
    list_end(s);
    // The check runs over the stored row, not just over what the record supplied, so y and x must
    // hold finite values beforehand wherever a record may leave an element out.
    int j = first_not_finite(y, i, p, ld);
    char matrix = 'Y';
    if (j == 0) {
      j = first_not_finite(x, i, m, ld);
      matrix = 'X';
    }
    if (j != 0) {
      err.fault = data_fault::not_finite;
      err.object = i;
      err.matrix = matrix;
      err.variable = j;
      return false;
    }
  }
  return true;
}

bool parse_data_text(std::string_view text, data_table& out, data_error& err,
                     long long max_values) {
  out = data_table{};
  char_source src = text_source(text);
  list_scanner s;
  if (!parse_counts(src, s, out.n, out.p, out.m, err)) return false;
  // Negative counts are taken as 0 so that no size goes negative. Even with all three counts at
  // INT_MAX the sum is 2^63 - 2^33 + 2, which still fits a long long.
  const long long rows = std::max(out.n, 0);
  const long long values = rows * std::max(out.p, 0) + rows * std::max(out.m, 0);
  if (values > max_values) {
    err.fault = data_fault::too_many_values;
    return false;
  }
  // The zeros are what an element keeps when its record doesn't supply it, and they pass the
  // finite check.
  out.y.assign(static_cast<std::size_t>(rows * std::max(out.p, 0)), 0.0);
  out.x.assign(static_cast<std::size_t>(rows * std::max(out.m, 0)), 0.0);
  // With no rows the leading dimension is 1 rather than 0 or negative.
  const int ld = std::max(out.n, 1);
  return parse_records(src, s, out.n, out.p, out.m, out.y.data(), out.x.data(), ld, err);
}

std::string describe(const data_error& err) {
  std::string where;
  if (err.object == 0) {
    static const char* const count_names[] = {"n", "p", "m"};
    where = "counts";
    // The test keeps the index within count_names; any other variable gives just "counts".
    if (err.variable >= 1 && err.variable <= 3)
      where += std::string(", ") + count_names[err.variable - 1];
  } else {
    where = "object " + std::to_string(err.object);
    // Variable 0, a fault at the record's start, names the object alone, as in "object 3: the file
    // ends here".
    if (err.variable > 0)
      where += std::string(", variable ") + err.matrix + " " + std::to_string(err.variable);
  }
  const char* what = "";
  switch (err.fault) {
    case data_fault::none:
      return "no fault";
    case data_fault::end_of_file:
    case data_fault::read_start:
      what = "the file ends here";
      break;
    case data_fault::bad_number:
      what = "not a number";
      break;
    case data_fault::bad_integer:
      what = "not a whole number";
      break;
    case data_fault::bad_exponent:
      what = "bad exponent";
      break;
    case data_fault::bad_repeat:
      what = "bad repeat count";
      break;
    case data_fault::count_out_of_range:
      what = "count out of range";
      break;
    case data_fault::not_finite:
      what = "value not finite";
      break;
    // This fault concerns the table as a whole, so it returns without the place, which would read
    // "counts".
    case data_fault::too_many_values:
      return "too many values in the table";
  }
  std::string s = where + ": " + what;
  if (!err.text.empty()) s += ": '" + err.text + "'";
  return s;
}
