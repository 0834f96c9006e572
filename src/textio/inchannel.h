// The input channels (5, the keyboard, and 2, the data file): a file read in blocks
// through a character source, with the scanner of its statements.
#pragma once

#include <cstddef>
#include <string>

#include "textio/char_source.h"
#include "textio/listread.h"

// Reads more of an input channel's file into its buffer, keeping the unread bytes;
// false at the end. A failed read is the channel's input/output failure.
bool channel_more(char_source& s);

struct in_channel {
  in_channel() {
    src.data = buf;
    src.more = channel_more;
    src.owner = this;
  }
  in_channel(const in_channel&) = delete;
  in_channel& operator=(const in_channel&) = delete;
  char_source src;
  list_scanner scan;
  int unit = 0;
  int fd = -1;
  bool open = false;
  bool source_done = false;  // read() has reported the end of the file
  std::string name;          // without trailing blanks; empty for the keyboard
  const char* context = "list in";  // first word of a diagnostic for a read error
  const char* format = "list io";   // its "last format" text, or nullptr
  static constexpr std::size_t capacity = 1 << 16;
  unsigned char buf[capacity];
};

in_channel& input_channel(int ch);
