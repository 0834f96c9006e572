// Pure text formatting of report and dialogue lines: value fields, the free-form
// text line, the fixed-layout line and the matrix layout. Every function appends
// complete lines (each ended by '\n') to a string; the channels write them.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// One element of a fixed layout.
struct lay {
  enum kind_t { literal, line_break, skip, int_field, dec_field, text_field } kind;
  std::string_view text;  // literal only
  int w = 0;              // field width
  int d = 0;              // decimals of a decimal field
};
inline lay lit(std::string_view s) { return {lay::literal, s}; }
inline lay nl() { return {lay::line_break, {}}; }
inline lay skip1() { return {lay::skip, {}}; }
inline lay ifield(int w) { return {lay::int_field, {}, w}; }
inline lay dfield(int w, int d) { return {lay::dec_field, {}, w, d}; }
inline lay tfield(int w) { return {lay::text_field, {}, w}; }

// A value for a field of a fixed layout: an integer, a real or a text.
struct value {
  enum kind_t { integer, real, text } kind;
  long long i = 0;
  double r = 0;
  std::string_view s;
  value(int v) : kind(integer), i(v) {}
  value(double v) : kind(real), r(v) {}
  value(std::string_view v) : kind(text), s(v) {}
  value(const char* v) : kind(text), s(v) {}
  value(const std::string& v) : kind(text), s(v) {}
};

// One item of a free-form text line: a text or an integer.
struct item {
  bool is_int;
  std::string_view s;
  long long i = 0;
  item(std::string_view v) : is_int(false), s(v) {}
  item(const char* v) : is_int(false), s(v) {}
  item(const std::string& v) : is_int(false), s(v) {}
  item(int v) : is_int(true), i(v) {}
};

// Integer right-aligned in w positions; w asterisks when sign and digits need more.
std::string int_field(long long v, int w);
// Value rounded to d decimals (correctly, ties to even) in fixed notation, right-aligned
// in w positions; no minus sign when the rounded form is zero; w asterisks on overflow.
std::string decimal_field(double v, int w, int d);
// The first w characters of s; a shorter text is right-aligned.
std::string text_field(std::string_view s, int w);

// Appends the lines of one text line (80-column rule, blank before each integer).
void format_text_line(std::string& out, std::initializer_list<item> items);
// Appends the lines of one fixed-layout line; the layout restarts while values remain.
void format_fixed(std::string& out, std::initializer_list<lay> layout,
                  std::initializer_list<value> values);
// Appends row after row of the r x c matrix a (leading dimension ld): each row is one
// blank and up to ten decimal fields of width 10 with 5 decimals per line.
void format_matrix(std::string& out, const double* a, int r, int c, int ld);
// Appends the decimal field of width 10 with 5 decimals of v (the report's number format).
void append_f10_5(std::string& out, double v);
