// The characters of one input, seen through a window that can be refilled: a text held
// whole (no refill) or a file read block by block. A carriage return immediately before
// a line feed belongs to the line end, so peek shows such a pair as one '\n' and next
// steps over both.
#pragma once

#include <cstddef>
#include <string_view>

struct char_source {
  const unsigned char* data = nullptr;
  std::size_t pos = 0;  // the next unread byte
  std::size_t len = 0;  // the end of the bytes in hand
  // A read met the end of the input after its last value: the next read fails at its start.
  bool ended = false;
  // Fetches more bytes, keeping data[pos, len) unread (it may move them and change data,
  // pos and len); false when no more will come. Null for a text held whole.
  bool (*more)(char_source& s) = nullptr;
  void* owner = nullptr;  // for more()
};

// A source over a text held whole; the text must outlive the source.
inline char_source text_source(std::string_view text) {
  char_source s;
  s.data = reinterpret_cast<const unsigned char*>(text.data());
  s.len = text.size();
  return s;
}

constexpr int end_of_input = -1;

inline bool src_more(char_source& s) { return s.more != nullptr && s.more(s); }

// The next character when it is not in hand or may begin a line end.
inline int src_peek_slow(char_source& s) {
  if (s.pos >= s.len && !src_more(s)) return end_of_input;
  if (s.data[s.pos] != '\r') return s.data[s.pos];
  if (s.pos + 1 >= s.len) src_more(s);  // is the carriage return part of a line end?
  if (s.pos + 1 < s.len && s.data[s.pos + 1] == '\n') return '\n';
  return '\r';
}

// The next character without taking it: '\n' for a line end, end_of_input at the end.
inline int src_peek(char_source& s) {
  if (s.pos < s.len && s.data[s.pos] != '\r') return s.data[s.pos];
  return src_peek_slow(s);
}

// Takes the character that src_peek showed.
inline void src_next(char_source& s) {
  if (s.data[s.pos] == '\r' && s.pos + 1 < s.len && s.data[s.pos + 1] == '\n')
    s.pos += 2;
  else
    s.pos += 1;
}
