/*
 * Formats report lines into a string and hands it to the sink in a single write, except for
 * matrices, which go out with one write per row.
 */
#include "textio/sink.h"

#include "textio/channels.h"

void channel_sink::write(const std::string& lines) { write_lines(ch_, lines); }

void text_line(line_sink& out, std::initializer_list<item> items) {
  std::string s;
  format_text_line(s, items);
  out.write(s);
}

void empty_line(line_sink& out) {
  static const std::string line_end = "\n";
  out.write(line_end);
}

void fixed_line(line_sink& out, std::initializer_list<lay> layout,
                std::initializer_list<value> values) {
  std::string s;
  format_fixed(s, layout, values);
  out.write(s);
}

void print_matrix(line_sink& out, const double* a, int r, int c, int ld) {
  static std::string s;  // reused, so that large reports cost no allocation per row
  for (int i = 0; i < r; ++i) {
    // format_matrix appends, so without this each write would repeat the earlier rows.
    s.clear();
    // Elements of a row lie ld apart, so a + i starts row i.
    format_matrix(s, a + i, 1, c, ld);
    out.write(s);
  }
}

void matrix_block(line_sink& out, const char* heading, const double* a, int r, int c, int ld) {
  text_line(out, {heading});
  empty_line(out);
  print_matrix(out, a, r, c, ld);
  empty_line(out);
}
