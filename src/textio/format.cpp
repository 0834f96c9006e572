// Formatting of fields and lines. The digits come from std::to_chars (exact,
// correctly rounded); this file only adds the two rules it does not know: the
// asterisks of an overflowing field and the dropped sign of a rounded zero.
#include "textio/format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int line_limit = 80;  // a text line is broken before it reaches this length

void right_align(std::string& out, const char* s, std::size_t len, int w) {
  if (len > static_cast<std::size_t>(w)) {
    out.append(static_cast<std::size_t>(w), '*');
    return;
  }
  out.append(static_cast<std::size_t>(w) - len, ' ');
  out.append(s, len);
}

void append_int_field(std::string& out, long long v, int w) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  right_align(out, buf, static_cast<std::size_t>(res.ptr - buf), w);
}

void append_decimal_field(std::string& out, double v, int w, int d) {
  // Large enough for the fixed form of the largest double with its decimals.
  char buf[420];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d);
  const char* s = buf;
  std::size_t len = static_cast<std::size_t>(res.ptr - buf);
  if (len > 0 && buf[0] == '-') {
    bool all_zero = true;
    for (std::size_t k = 1; k < len && all_zero; ++k)
      if (buf[k] != '0' && buf[k] != '.') all_zero = false;
    // Only a value whose rounded form is zero loses its sign ("-nan" keeps it).
    if (all_zero && len > 1) {
      ++s;
      --len;
    }
  }
  right_align(out, s, len, w);
}

void append_text_field(std::string& out, std::string_view s, int w) {
  if (s.size() >= static_cast<std::size_t>(w)) {
    out.append(s.data(), static_cast<std::size_t>(w));
  } else {
    out.append(static_cast<std::size_t>(w) - s.size(), ' ');
    out.append(s.data(), s.size());
  }
}

int digit_count(long long v) {
  unsigned long long u = v < 0 ? 0ULL - static_cast<unsigned long long>(v)
                                : static_cast<unsigned long long>(v);
  int n = 1;
  while (u >= 10) {
    u /= 10;
    ++n;
  }
  return n;
}

}  // namespace

std::string int_field(long long v, int w) {
  std::string s;
  append_int_field(s, v, w);
  return s;
}

std::string decimal_field(double v, int w, int d) {
  std::string s;
  append_decimal_field(s, v, w, d);
  return s;
}

std::string text_field(std::string_view s, int w) {
  std::string out;
  append_text_field(out, s, w);
  return out;
}



void format_text_line(std::string& out, std::initializer_list<item> items) {
  std::string line;
  for (const item& it : items) {
    if (!it.is_int) {
      // A text goes to a new line when it would bring the line to the limit.
      if (!line.empty() && line.size() + it.s.size() >= static_cast<std::size_t>(line_limit)) {
        out += line;
        out += '\n';
        line.clear();
      }
      if (line.empty()) line += ' ';
      line.append(it.s.data(), it.s.size());
    } else {
      // Only the digits count against the limit, not the blank or the sign.
      int digits = digit_count(it.i);
      if (!line.empty() && line.size() + static_cast<std::size_t>(digits) >=
                               static_cast<std::size_t>(line_limit)) {
        out += line;
        out += '\n';
        line.clear();
      }
      line += ' ';
      char buf[32];
      auto res = std::to_chars(buf, buf + sizeof buf, it.i);
      line.append(buf, static_cast<std::size_t>(res.ptr - buf));
    }
  }
  out += line;
  out += '\n';
}

void format_fixed(std::string& out, std::initializer_list<lay> layout,
                  std::initializer_list<value> values) {
  const value* next = values.begin();
  const value* last = values.end();
  bool has_field = false;
  for (const lay& e : layout)
    if (e.kind == lay::int_field || e.kind == lay::dec_field || e.kind == lay::text_field)
      has_field = true;

  std::string line;
  int pending_blanks = 0;  // one-position skips wait for something to follow them
  auto put_pending = [&]() {
    line.append(static_cast<std::size_t>(pending_blanks), ' ');
    pending_blanks = 0;
  };
  for (;;) {
    for (const lay& e : layout) {
      switch (e.kind) {
        case lay::literal:
          put_pending();
          line.append(e.text.data(), e.text.size());
          break;
        case lay::line_break:
          out += line;
          out += '\n';
          line.clear();
          pending_blanks = 0;
          break;
        case lay::skip:
          ++pending_blanks;
          break;
        case lay::int_field:
        case lay::dec_field:
        case lay::text_field: {
          if (next == last) goto done;  // all values written: stop at this field
          put_pending();
          const value& v = *next++;
          if (e.kind == lay::int_field) {
            append_int_field(line, v.kind == value::real ? static_cast<long long>(v.r) : v.i, e.w);
          } else if (e.kind == lay::dec_field) {
            append_decimal_field(line, v.kind == value::integer ? static_cast<double>(v.i) : v.r,
                                 e.w, e.d);
          } else {
            append_text_field(line, v.s, e.w);
          }
          break;
        }
      }
    }
    if (next == last || !has_field) break;
    // Values remain: end the line and start the layout again.
    out += line;
    out += '\n';
    line.clear();
    pending_blanks = 0;
  }
done:
  out += line;
  out += '\n';
}

namespace {

// The decimal field of width 10 with 5 decimals of v, written at dst: the same text as
// decimal_field(v, 10, 5), which a test checks on millions of values. A finite value of
// magnitude below 1e5 is m 2^-shift with an integer m of 53 bits; m 10^5 2^-shift,
// rounded half to even, is then computed exactly in 128-bit integers. That is much
// cheaper than a general fixed-point conversion, and a report writes hundreds of
// thousands of these fields.
void put_f10_5(char* dst, double v) {
  constexpr int w = 10;
  if (!std::isfinite(v)) {  // the platform's text, through the general path
    std::string s = decimal_field(v, w, 5);
    std::memcpy(dst, s.data(), w);
    return;
  }
  const double a = std::fabs(v);
  if (!(a < 1e5)) {  // at least 11 positions
    std::memset(dst, '*', w);
    return;
  }
  std::uint64_t bits = 0;
  std::memcpy(&bits, &a, sizeof bits);
  const int biased = static_cast<int>(bits >> 52);  // the sign bit of a is clear
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased != 0) m |= std::uint64_t{1} << 52;  // else a subnormal number
  const int shift = biased != 0 ? 1075 - biased : 1074;  // a = m 2^-shift, shift >= 36
  const unsigned __int128 scaled = static_cast<unsigned __int128>(m) * 100000u;  // < 2^70
  std::uint64_t q = 0;
  if (shift < 71) {
    q = static_cast<std::uint64_t>(scaled >> shift);
    const unsigned __int128 rest = scaled - (static_cast<unsigned __int128>(q) << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (q & 1))) ++q;
  }  // else scaled < 2^70 <= half: rounds to 0
  char buf[24];
  char* p = buf;
  if (v < 0 && q != 0) *p++ = '-';  // a rounded zero has no sign
  p = std::to_chars(p, buf + sizeof buf, q / 100000).ptr;
  *p++ = '.';
  char frac[8];
  char* f = std::to_chars(frac, frac + sizeof frac, q % 100000).ptr;
  const std::size_t digits = static_cast<std::size_t>(f - frac);
  std::memset(p, '0', 5 - digits);
  std::memcpy(p + (5 - digits), frac, digits);
  p += 5;
  const std::size_t len = static_cast<std::size_t>(p - buf);
  if (len > static_cast<std::size_t>(w)) {
    std::memset(dst, '*', w);
    return;
  }
  std::memset(dst, ' ', w - len);
  std::memcpy(dst + (w - len), buf, len);
}

}  // namespace

void append_f10_5(std::string& out, double v) {
  char field[10];
  put_f10_5(field, v);
  out.append(field, sizeof field);
}

void format_matrix(std::string& out, const double* a, int r, int c, int ld) {
  constexpr int per_line = 10;
  char line[1 + 10 * per_line + 1];
  for (int i = 0; i < r; ++i) {
    if (c <= 0) {
      out += '\n';
      continue;
    }
    for (int j0 = 0; j0 < c; j0 += per_line) {
      const int j1 = j0 + per_line < c ? j0 + per_line : c;
      char* p = line;
      *p++ = ' ';
      for (int j = j0; j < j1; ++j, p += 10) put_f10_5(p, a[static_cast<long>(j) * ld + i]);
      *p++ = '\n';
      out.append(line, static_cast<std::size_t>(p - line));
    }
  }
}
