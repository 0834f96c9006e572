// Character access to the input channels (5, the keyboard, and 2, the data file).
// A carriage return immediately before a line feed belongs to the line end, so
// peek shows such a pair as one '\n' and next steps over both.
#pragma once

#include <cstddef>
#include <string>

struct in_channel {
  int unit = 0;
  int fd = -1;
  bool open = false;
  bool source_done = false;  // read() has reported the end of the file
  bool ended = false;        // a read met the end of input after its last value
  std::string name;          // without trailing blanks; empty for the keyboard
  const char* context = "list in";  // first word of a diagnostic for a read error
  const char* format = "list io";   // its "last format" text, or nullptr
  std::size_t pos = 0;
  std::size_t len = 0;
  static constexpr std::size_t capacity = 1 << 16;
  unsigned char buf[capacity];
};

in_channel& input_channel(int ch);

// Reads more of the file into the buffer, keeping the unread bytes; false at the end.
bool in_refill(in_channel& c);
int in_peek_slow(in_channel& c);

constexpr int end_of_input = -1;

// The next character without taking it: '\n' for a line end, end_of_input at the end.
inline int in_peek(in_channel& c) {
  if (c.pos < c.len && c.buf[c.pos] != '\r') return c.buf[c.pos];
  return in_peek_slow(c);
}

// Takes the character that in_peek showed.
inline void in_next(in_channel& c) {
  if (c.buf[c.pos] == '\r' && c.pos + 1 < c.len && c.buf[c.pos + 1] == '\n')
    c.pos += 2;
  else
    c.pos += 1;
}
