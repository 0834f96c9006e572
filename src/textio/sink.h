// Where a report's text goes: complete lines appended in order, to a channel or to a
// string. The report writes through a sink, so that the same lines can be kept in memory
// or written to the screen or the report file, byte for byte the same.
#pragma once

#include <initializer_list>
#include <string>

#include "textio/format.h"

class line_sink {
 public:
  virtual ~line_sink() = default;
  // Appends already formatted complete lines.
  virtual void write(const std::string& lines) = 0;
};

// A channel of channels.h (the screen or the report file).
class channel_sink : public line_sink {
 public:
  explicit channel_sink(int ch) : ch_(ch) {}
  void write(const std::string& lines) override;
  int channel() const { return ch_; }

 private:
  int ch_;
};

// A string that keeps every line written.
class string_sink : public line_sink {
 public:
  void write(const std::string& lines) override { text += lines; }
  std::string text;
};

// The report's lines, as channels.h writes them to a channel.
void text_line(line_sink& out, std::initializer_list<item> items);
void empty_line(line_sink& out);
void fixed_line(line_sink& out, std::initializer_list<lay> layout,
                std::initializer_list<value> values = {});
// The r x c matrix a (leading dimension ld) row after row.
void print_matrix(line_sink& out, const double* a, int r, int c, int ld);
// A heading line, an empty line, the matrix, an empty line: the report's matrix block.
void matrix_block(line_sink& out, const char* heading, const double* a, int r, int c, int ld);
