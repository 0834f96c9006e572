// Fuzz target: one input is the content of a data file. It is parsed as a text held
// whole and again handed out in small pieces, and the two must agree exactly; then the
// console's readdata reads it from a file.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/workspace.h"
#include "console/capacity.h"
#include "console/console.h"
#include "console/readdata.h"
#include "input/datafile.h"
#include "textio/channels.h"

namespace {

workspace w;

// An in-memory file holding the given bytes, positioned at its start.
int memory_file(const char* label, const void* data, std::size_t size) {
  int fd = memfd_create(label, 0);
  if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) ::abort();
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

// The text handed out step bytes at a time.
struct pieces {
  std::string_view text;
  std::size_t given = 0, step = 1;
  std::string window;
};

bool more_pieces(char_source& s) {
  pieces& p = *static_cast<pieces*>(s.owner);
  if (p.given >= p.text.size()) return false;
  p.window.erase(0, s.pos);
  std::size_t k = std::min(p.step, p.text.size() - p.given);
  p.window.append(p.text.substr(p.given, k));
  p.given += k;
  s.data = reinterpret_cast<const unsigned char*>(p.window.data());
  s.pos = 0;
  s.len = p.window.size();
  return true;
}

// The same fault at the same place. A bad value's text is what was in hand, so it is
// compared only between two readings of the whole text.
bool same(const data_error& a, const data_error& b, bool with_text = false) {
  return a.fault == b.fault && a.object == b.object && a.matrix == b.matrix &&
         a.variable == b.variable && (!with_text || a.text == b.text);
}

void parse_both_ways(std::string_view text) {
  constexpr long long limit = 1 << 16;
  char_source whole = text_source(text);
  pieces p{text, 0, text.size() % 5 + 1, {}};
  char_source piecewise;
  piecewise.more = more_pieces;
  piecewise.owner = &p;
  list_scanner s1, s2;
  data_table t1, t2;
  data_error e1, e2;
  bool c1 = parse_counts(whole, s1, t1.n, t1.p, t1.m, e1);
  bool c2 = parse_counts(piecewise, s2, t2.n, t2.p, t2.m, e2);
  if (c1 != c2 || !same(e1, e2) || t1.n != t2.n || t1.p != t2.p || t1.m != t2.m) ::abort();
  if (!c1) return;
  const long long rows = std::max(t1.n, 0);
  const long long ny = rows * std::max(t1.p, 0), nx = rows * std::max(t1.m, 0);
  if (ny + nx > limit) return;
  for (data_table* t : {&t1, &t2}) {
    t->y.assign(static_cast<std::size_t>(ny), 0.0);
    t->x.assign(static_cast<std::size_t>(nx), 0.0);
  }
  const int ld = std::max(t1.n, 1);
  bool r1 = parse_records(whole, s1, t1.n, t1.p, t1.m, t1.y.data(), t1.x.data(), ld, e1);
  bool r2 = parse_records(piecewise, s2, t2.n, t2.p, t2.m, t2.y.data(), t2.x.data(), ld, e2);
  if (r1 != r2 || !same(e1, e2)) ::abort();
  // Compared bit for bit: a NaN cannot come from the reader, so == is exact here.
  if (r1 && (t1.y != t2.y || t1.x != t2.x)) ::abort();
  data_table t3;
  data_error e3;
  bool r3 = parse_data_text(text, t3, e3, limit);
  if (r3 != r1 || !same(e3, e1, true) || (r3 && (t3.y != t1.y || t3.x != t1.x))) ::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);  // the echo and the messages go to the screen
  ::close(null);
  console_start(0, nullptr);
  workspace_allocate(w, mdim);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  parse_both_ways(std::string_view(reinterpret_cast<const char*>(data), size));

  int file = memory_file("data", data, size);
  std::string answer = "/proc/self/fd/" + std::to_string(file) + "\n";
  int keyboard = memory_file("keyboard", answer.data(), answer.size());
  ::dup2(keyboard, 0);
  ::close(keyboard);
  channels_reset();
  int n = 0, p = 0, m = 0;
  try {
    readdata(n, p, m, mdim, w.y, w.x, 2, 6);
  } catch (const run_ended&) {
  }
  channels_reset();
  ::close(file);
  return 0;
}
