// The free-format scanner shared by the keyboard answers and the data file.
// It finds where each value starts and ends and checks its grammar; the digits of a
// real are converted by std::from_chars (nearest double), those of an integer exactly.
#include "textio/listread.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "textio/channels.h"
#include "textio/inchannel.h"

namespace {

constexpr long max_exponent = 99999999;  // a larger exponent is a reading error
constexpr std::size_t bad_text_limit = 40;

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool ends_field(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == '/' ||
         c == end_of_input;
}

int peek(list_scanner& s) { return src_peek(*s.src); }

// Takes the character that peek showed, as part of the value being read.
void take(list_scanner& s, int c) {
  if (s.token.size() < bad_text_limit) s.token += static_cast<char>(c);
  src_next(*s.src);
}

// Records the failure; a bad value keeps its characters up to the end of its field, as
// far as they are in hand (nothing more is read for it).
bool fail(list_scanner& s, scan_status st) {
  s.status = st;
  s.bad_text.clear();
  if (st == scan_status::end_of_file || st == scan_status::read_start) return false;
  s.bad_text = s.token;
  const char_source& src = *s.src;
  for (std::size_t k = src.pos; k < src.len && s.bad_text.size() < bad_text_limit; ++k) {
    if (ends_field(src.data[k])) break;
    s.bad_text += static_cast<char>(src.data[k]);
  }
  return false;
}

void take_digits(list_scanner& s, std::string& to) {
  for (int c = peek(s); is_digit(c); c = peek(s)) {
    to += static_cast<char>(c);
    take(s, c);
  }
}

// After a value: blanks and tabs, then at most one comma, never past a line end.
void after_value(list_scanner& s) {
  int c = peek(s);
  while (c == ' ' || c == '\t') {
    src_next(*s.src);
    c = peek(s);
  }
  if (c == ',') src_next(*s.src);
}

enum class found { value, null_value, slash, end };

// Seeks the next item over blanks, tabs and line ends.
found seek(list_scanner& s) {
  for (;;) {
    int c = peek(s);
    if (c == ' ' || c == '\t' || c == '\n') {
      src_next(*s.src);
      continue;
    }
    if (c == end_of_input) return found::end;
    if (c == ',') {
      src_next(*s.src);
      return found::null_value;
    }
    if (c == '/') {
      src_next(*s.src);
      return found::slash;
    }
    return found::value;
  }
}

// An optional sign; true when it is a minus.
bool take_sign(list_scanner& s) {
  int c = peek(s);
  if (c == '+' || c == '-') {
    take(s, c);
    return c == '-';
  }
  return false;
}

// The digits of an exponent after its marker; at least one, at most max_exponent.
bool take_exponent_digits(list_scanner& s, long& e) {
  int c = peek(s);
  if (!is_digit(c)) return fail(s, scan_status::bad_exponent);
  e = 0;
  for (; is_digit(c); c = peek(s)) {
    e = e * 10 + (c - '0');
    if (e > max_exponent) return fail(s, scan_status::bad_exponent);
    take(s, c);
  }
  return true;
}

// trunc(digits x 10^exponent), or INT_MIN when outside the 32-bit range (range says
// on which side).
int exact_integer(bool negative, const std::string& digits, long exponent, int& range) {
  range = 0;
  const int outside = negative ? -1 : 1;
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0;
  std::string d = digits.substr(first);
  if (exponent < 0) {
    std::size_t drop = static_cast<std::size_t>(-exponent);
    if (drop >= d.size()) return 0;
    d.resize(d.size() - drop);
  } else {
    if (d.size() + static_cast<std::size_t>(exponent) > 10) {
      range = outside;
      return INT_MIN;
    }
    d.append(static_cast<std::size_t>(exponent), '0');
  }
  if (d.size() > 10) {
    range = outside;
    return INT_MIN;
  }
  long long v = std::strtoll(d.c_str(), nullptr, 10);
  if (negative) v = -v;
  if (v < INT_MIN || v > INT_MAX) {
    range = outside;
    return INT_MIN;
  }
  return static_cast<int>(v);
}

// An integer value: sign, digits, and a signed power of ten written without letter.
bool scan_int_value(list_scanner& s, bool negative, int& v, int& range) {
  int c = peek(s);
  if (s.int_digits.empty())
    return fail(s, c == '.' ? scan_status::bad_integer : scan_status::bad_number);
  if (c == '.' || c == 'e' || c == 'E' || c == 'd' || c == 'D')
    return fail(s, scan_status::bad_integer);
  long exponent = 0;
  if (c == '+' || c == '-') {
    take(s, c);
    long e = 0;
    if (!take_exponent_digits(s, e)) return false;
    exponent = c == '-' ? -e : e;
  }
  v = exact_integer(negative, s.int_digits, exponent, range);
  return true;
}

// A real value: sign, digits with an optional point, optional exponent (E, D or a sign).
bool scan_real_value(list_scanner& s, bool negative, double& v) {
  s.frac_digits.clear();
  int c = peek(s);
  if (c == '.') {
    take(s, c);
    take_digits(s, s.frac_digits);
    c = peek(s);
  }
  if (s.int_digits.empty() && s.frac_digits.empty()) return fail(s, scan_status::bad_number);
  long exponent = 0;
  if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
    take(s, c);
    bool neg_exp = take_sign(s);
    long e = 0;
    if (!take_exponent_digits(s, e)) return false;
    exponent = neg_exp ? -e : e;
  } else if (c == '+' || c == '-') {
    take(s, c);
    long e = 0;
    if (!take_exponent_digits(s, e)) return false;
    exponent = c == '-' ? -e : e;
  }
  std::string& t = s.converted;
  t.clear();
  if (negative) t += '-';
  t += s.int_digits.empty() ? std::string("0") : s.int_digits;
  if (!s.frac_digits.empty()) {
    t += '.';
    t += s.frac_digits;
  }
  t += 'e';
  t += std::to_string(exponent);
  v = 0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  if (res.ec != std::errc()) v = std::strtod(t.c_str(), nullptr);  // overflow, underflow
  return true;
}

template <typename T>
bool scan_value(list_scanner& s, bool negative, T& v, int& range) {
  if constexpr (std::is_same_v<T, int>)
    return scan_int_value(s, negative, v, range);
  else
    return scan_real_value(s, negative, v);
}

// Reads one item into an integer or a real: a value, a repeat, or a null.
template <typename T>
bool next_item(list_scanner& s, T& target, int& range) {
  range = 0;
  if (s.status != scan_status::ok) return false;
  if (s.slash_seen) return true;
  if (s.repeat_left > 0) {
    --s.repeat_left;
    if (!s.repeat_null) {
      if constexpr (std::is_same_v<T, int>) {
        target = s.repeat_int;
        range = s.repeat_range;
      } else {
        target = s.repeat_real;
      }
    }
    return true;
  }
  switch (seek(s)) {
    case found::end:
      return fail(s, scan_status::end_of_file);
    case found::null_value:
      return true;
    case found::slash:
      s.slash_seen = true;
      return true;
    case found::value:
      break;
  }
  s.token.clear();
  bool negative = take_sign(s);
  s.int_digits.clear();
  take_digits(s, s.int_digits);
  if (peek(s) == '*' && !s.int_digits.empty()) {
    // A repeat prefix r*: a positive count, then a value or nothing.
    take(s, '*');
    long long r = 0;
    for (char d : s.int_digits) r = r < LLONG_MAX / 20 ? r * 10 + (d - '0') : r;
    if (negative || r == 0) return fail(s, scan_status::bad_repeat);
    int c = peek(s);
    if (c == ' ' || c == '\t' || c == '\n' || c == ',' || c == '/' || c == end_of_input) {
      s.repeat_null = true;
    } else {
      s.repeat_null = false;
      bool neg_value = take_sign(s);
      s.int_digits.clear();
      take_digits(s, s.int_digits);
      T v{};
      if (!scan_value(s, neg_value, v, range)) return false;
      if constexpr (std::is_same_v<T, int>) {
        s.repeat_int = v;
        s.repeat_range = range;
      } else {
        s.repeat_real = v;
      }
      target = v;
    }
    s.repeat_left = r - 1;
    after_value(s);
    return true;
  }
  T v{};
  if (!scan_value(s, negative, v, range)) return false;
  target = v;
  after_value(s);
  return true;
}

}  // namespace

bool list_begin(list_scanner& s, char_source& src) {
  s.src = &src;
  s.status = scan_status::ok;
  s.slash_seen = false;
  s.repeat_left = 0;
  if (src.ended) return fail(s, scan_status::read_start);
  return true;
}

bool list_int(list_scanner& s, int& v, int* range) {
  int r = 0;
  bool ok = next_item(s, v, r);
  if (range) *range = r;
  return ok;
}

bool list_real(list_scanner& s, double& v) {
  int r = 0;
  return next_item(s, v, r);
}

void list_end(list_scanner& s) {
  s.repeat_left = 0;
  s.slash_seen = false;
  char_source& src = *s.src;
  for (;;) {
    int c = src_peek(src);
    if (c == end_of_input) {
      src.ended = true;  // the next read on this source fails at its start
      return;
    }
    src_next(src);
    if (c == '\n') return;
  }
}

const char* scan_context(scan_status st) {
  switch (st) {
    case scan_status::ok:
    case scan_status::end_of_file:
      return "list in";
    case scan_status::read_start:
      return "read start";
    case scan_status::bad_number:
      return "invalid number";
    case scan_status::bad_integer:
      return "invalid integer";
    case scan_status::bad_exponent:
      return "exponent field";
    case scan_status::bad_repeat:
      return "bad repetition count";
  }
  return "list in";
}

const char* scan_error_text(scan_status st) {
  switch (st) {
    case scan_status::ok:
    case scan_status::end_of_file:
    case scan_status::read_start:
      return "end of file";
    case scan_status::bad_integer:
      return "read unexpected character";
    default:
      return "incomprehensible list input";
  }
}

namespace {

in_channel* statement = nullptr;  // the channel of the console's statement in progress
int statement_unit = 0;

void check(bool ok) {
  if (!ok)
    io_failure(statement_unit, scan_context(statement->scan.status),
               scan_error_text(statement->scan.status), "list io", false);
}

}  // namespace

void list_begin(int ch) {
  statement = &input_channel(ch);
  statement_unit = ch;
  statement->context = "list in";
  statement->format = "list io";
  check(list_begin(statement->scan, statement->src));
}

void list_int(int& v) { check(list_int(statement->scan, v)); }

void list_real(double& v) { check(list_real(statement->scan, v)); }

void list_end() { list_end(statement->scan); }

void read_answer(int& v) {
  list_begin(5);
  list_int(v);
  list_end();
}
