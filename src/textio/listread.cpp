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

in_channel* cur = nullptr;
int unit = 0;
bool slash_seen = false;
long long repeat_left = 0;  // copies of the repeated item still to hand out
bool repeat_null = false;
int repeat_int = 0;
double repeat_real = 0;
std::string int_digits;   // digits before the point (or of an integer)
std::string frac_digits;  // digits after the point
std::string converted;    // the real rewritten for std::from_chars

[[noreturn]] void fail(const char* context, const char* text) {
  io_failure(unit, context, text, "list io", false);
}
[[noreturn]] void fail_number() { fail("invalid number", "incomprehensible list input"); }
[[noreturn]] void fail_integer() { fail("invalid integer", "read unexpected character"); }
[[noreturn]] void fail_exponent() { fail("exponent field", "incomprehensible list input"); }
[[noreturn]] void fail_repeat() { fail("bad repetition count", "incomprehensible list input"); }

bool is_digit(int c) { return c >= '0' && c <= '9'; }

void take_digits(std::string& to) {
  for (int c = in_peek(*cur); is_digit(c); c = in_peek(*cur)) {
    to += static_cast<char>(c);
    in_next(*cur);
  }
}

// After a value: blanks and tabs, then at most one comma, never past a line end.
void after_value() {
  int c = in_peek(*cur);
  while (c == ' ' || c == '\t') {
    in_next(*cur);
    c = in_peek(*cur);
  }
  if (c == ',') in_next(*cur);
}

enum class found { value, null_value, slash };

// Seeks the next item over blanks, tabs and line ends.
found seek() {
  for (;;) {
    int c = in_peek(*cur);
    if (c == ' ' || c == '\t' || c == '\n') {
      in_next(*cur);
      continue;
    }
    if (c == end_of_input) fail("list in", "end of file");
    if (c == ',') {
      in_next(*cur);
      return found::null_value;
    }
    if (c == '/') {
      in_next(*cur);
      return found::slash;
    }
    return found::value;
  }
}

// An optional sign; true when it is a minus.
bool take_sign() {
  int c = in_peek(*cur);
  if (c == '+' || c == '-') {
    in_next(*cur);
    return c == '-';
  }
  return false;
}

// The digits of an exponent after its marker; at least one, at most max_exponent.
long take_exponent_digits() {
  int c = in_peek(*cur);
  if (!is_digit(c)) fail_exponent();
  long e = 0;
  for (; is_digit(c); c = in_peek(*cur)) {
    e = e * 10 + (c - '0');
    if (e > max_exponent) fail_exponent();
    in_next(*cur);
  }
  return e;
}

// trunc(digits x 10^exponent), or INT_MIN when outside the 32-bit range.
int exact_integer(bool negative, const std::string& digits, long exponent) {
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0;
  std::string d = digits.substr(first);
  if (exponent < 0) {
    std::size_t drop = static_cast<std::size_t>(-exponent);
    if (drop >= d.size()) return 0;
    d.resize(d.size() - drop);
  } else {
    if (d.size() + static_cast<std::size_t>(exponent) > 10) return INT_MIN;
    d.append(static_cast<std::size_t>(exponent), '0');
  }
  if (d.size() > 10) return INT_MIN;
  long long v = std::strtoll(d.c_str(), nullptr, 10);
  if (negative) v = -v;
  if (v < INT_MIN || v > INT_MAX) return INT_MIN;
  return static_cast<int>(v);
}

// An integer value: sign, digits, and a signed power of ten written without letter.
int scan_int_value(bool negative, std::string& digits) {
  int c = in_peek(*cur);
  if (digits.empty()) {
    if (c == '.') fail_integer();
    fail_number();
  }
  if (c == '.' || c == 'e' || c == 'E' || c == 'd' || c == 'D') fail_integer();
  long exponent = 0;
  if (c == '+' || c == '-') {
    in_next(*cur);
    long e = take_exponent_digits();
    exponent = c == '-' ? -e : e;
  }
  return exact_integer(negative, digits, exponent);
}

// A real value: sign, digits with an optional point, optional exponent (E, D or a sign).
double scan_real_value(bool negative, std::string& digits) {
  frac_digits.clear();
  int c = in_peek(*cur);
  if (c == '.') {
    in_next(*cur);
    take_digits(frac_digits);
    c = in_peek(*cur);
  }
  if (digits.empty() && frac_digits.empty()) fail_number();
  long exponent = 0;
  if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
    in_next(*cur);
    bool neg_exp = take_sign();
    long e = take_exponent_digits();
    exponent = neg_exp ? -e : e;
  } else if (c == '+' || c == '-') {
    in_next(*cur);
    long e = take_exponent_digits();
    exponent = c == '-' ? -e : e;
  }
  converted.clear();
  if (negative) converted += '-';
  converted += digits.empty() ? std::string("0") : digits;
  if (!frac_digits.empty()) {
    converted += '.';
    converted += frac_digits;
  }
  converted += 'e';
  converted += std::to_string(exponent);
  double v = 0;
  const char* first = converted.data();
  const char* last = first + converted.size();
  auto res = std::from_chars(first, last, v);
  if (res.ec != std::errc()) v = std::strtod(converted.c_str(), nullptr);  // overflow, underflow
  return v;
}

// Reads one item into an integer or a real: a value, a repeat, or a null.
template <typename T>
void next_item(T& target) {
  if (slash_seen) return;
  if (repeat_left > 0) {
    --repeat_left;
    if (!repeat_null) {
      if constexpr (std::is_same_v<T, int>)
        target = repeat_int;
      else
        target = repeat_real;
    }
    return;
  }
  switch (seek()) {
    case found::null_value:
      return;
    case found::slash:
      slash_seen = true;
      return;
    case found::value:
      break;
  }
  bool negative = take_sign();
  int_digits.clear();
  take_digits(int_digits);
  if (in_peek(*cur) == '*' && !int_digits.empty()) {
    // A repeat prefix r*: a positive count, then a value or nothing.
    in_next(*cur);
    long long r = 0;
    for (char d : int_digits) r = r < LLONG_MAX / 20 ? r * 10 + (d - '0') : r;
    if (negative || r == 0) fail_repeat();
    int c = in_peek(*cur);
    if (c == ' ' || c == '\t' || c == '\n' || c == ',' || c == '/' || c == end_of_input) {
      repeat_null = true;
    } else {
      repeat_null = false;
      bool neg_value = take_sign();
      int_digits.clear();
      take_digits(int_digits);
      if constexpr (std::is_same_v<T, int>)
        repeat_int = scan_int_value(neg_value, int_digits);
      else
        repeat_real = scan_real_value(neg_value, int_digits);
      if constexpr (std::is_same_v<T, int>)
        target = repeat_int;
      else
        target = repeat_real;
    }
    repeat_left = r - 1;
    after_value();
    return;
  }
  if constexpr (std::is_same_v<T, int>)
    target = scan_int_value(negative, int_digits);
  else
    target = scan_real_value(negative, int_digits);
  after_value();
}

}  // namespace

void list_begin(int ch) {
  cur = &input_channel(ch);
  unit = ch;
  if (cur->ended) io_failure(ch, "read start", "end of file", "list io", false);
  cur->context = "list in";
  cur->format = "list io";
  slash_seen = false;
  repeat_left = 0;
}

void list_int(int& v) { next_item(v); }

void list_real(double& v) { next_item(v); }

void list_end() {
  repeat_left = 0;
  slash_seen = false;
  for (;;) {
    int c = in_peek(*cur);
    if (c == end_of_input) {
      cur->ended = true;  // the next read on this channel fails at its start
      return;
    }
    in_next(*cur);
    if (c == '\n') return;
  }
}

void read_answer(int& v) {
  list_begin(5);
  list_int(v);
  list_end();
}
