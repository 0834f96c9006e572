// Channels 2, 5, 6 and 7, and every way a run ends.
//
// Output goes into one fixed buffer per output channel, in complete lines only, and
// is written with write(2) in large blocks. The interrupt and termination handlers
// may thus write the buffer themselves: the count of buffered bytes is published
// only after a whole line has been copied, and signals are blocked while a block is
// being written or the run is being closed, so a handler never sees half a line and
// never writes a block twice. A written report file is cut (ftruncate) at the end of
// this run's text when it is closed, whatever ended the run.
#include "textio/channels.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "textio/inchannel.h"

namespace {

constexpr int unit_data = 2;
constexpr int unit_keyboard = 5;
constexpr int unit_screen = 6;
constexpr int unit_report = 7;

struct out_channel {
  int unit = 0;
  int fd = -1;
  bool open = false;
  bool writable = true;
  bool written = false;   // something of this run has gone to the file
  bool is_file = false;   // cut at close (the screen is not)
  bool hold = false;      // lines wait in held until release_report
  std::string name;
  std::string held;
  std::atomic<std::size_t> used{0};
  static constexpr std::size_t capacity = 1 << 20;
  char buf[capacity];
};

out_channel screen;
out_channel report;
in_channel keyboard;
in_channel datafile;

sigset_t ending_signals;

out_channel* output(int ch) {
  if (ch == unit_screen) return &screen;
  if (ch == unit_report) return &report;
  return nullptr;
}

// Writes n bytes, going on after a partial write; false on an error.
bool write_all(int fd, const char* s, std::size_t n) {
  while (n > 0) {
    ssize_t k = ::write(fd, s, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    s += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

void write_stderr(const std::string& s) { write_all(2, s.data(), s.size()); }

// Writes one block of complete lines; signals wait until it is written. When
// buffered, the buffer is emptied in the same stretch, so no handler writes it again.
void write_block(out_channel& c, const char* s, std::size_t n, bool buffered) {
  sigset_t old;
  sigprocmask(SIG_BLOCK, &ending_signals, &old);
  bool ok = write_all(c.fd, s, n);
  if (buffered) c.used.store(0, std::memory_order_release);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (!ok) {
    int err = errno;
    c.open = false;  // nothing more can go there, not even the closing
    io_failure(c.unit, "write", std::strerror(err), "list io", true);
  }
}

// Writes the buffered lines.
void flush(out_channel& c) {
  std::size_t n = c.used.load(std::memory_order_acquire);
  if (n > 0 && c.open) write_block(c, c.buf, n, true);
}

void append(out_channel& c, const char* s, std::size_t n) {
  if (c.unit == unit_report && !c.writable)
    io_failure(unit_report, "list output start", "can't write file", "list io", true);
  if (c.hold) {
    c.held.append(s, n);
    return;
  }
  std::size_t used = c.used.load(std::memory_order_relaxed);
  if (used + n > out_channel::capacity) {
    flush(c);
    used = 0;
  }
  if (n > out_channel::capacity) {  // a block larger than the buffer goes straight out
    write_block(c, s, n, false);
  } else {
    std::memcpy(c.buf + used, s, n);
    std::atomic_signal_fence(std::memory_order_release);
    c.used.store(used + n, std::memory_order_release);
  }
  c.written = true;
}

// Closing from an ordinary context or from a signal handler: only async-signal-safe
// calls. A held report was never written and is left as it was.
void close_output(out_channel& c) {
  if (!c.open) return;
  std::size_t n = c.used.load(std::memory_order_acquire);
  if (n > 0) write_all(c.fd, c.buf, n);
  c.used.store(0, std::memory_order_release);
  if (c.is_file) {
    if (c.written) {
      off_t end = ::lseek(c.fd, 0, SEEK_CUR);
      if (end >= 0) (void)!::ftruncate(c.fd, end);
    }
    ::close(c.fd);
  }
  c.open = false;
}

void close_input(in_channel& c) {
  if (!c.open) return;
  if (c.fd > 2) ::close(c.fd);
  c.open = false;
}

extern "C" void on_ending_signal(int sig) {
  const char* text = sig == SIGINT ? "Interrupt\n" : "Killed\n";
  close_output(screen);
  write_all(2, text, std::strlen(text));
  close_output(report);
  close_input(datafile);
  ::_exit(status_signal);
}

std::string state_line(int ch) {
  std::string s = "apparent state: unit " + std::to_string(ch) + " ";
  const std::string* name = nullptr;
  if (ch == unit_report) name = &report.name;
  if (ch == unit_data) name = &datafile.name;
  if (name && !name->empty())
    s += "named " + *name;
  else
    s += "(unnamed)";
  return s;
}

std::string strip_trailing_blanks(const std::string& name) {
  std::size_t end = name.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

std::string pad_name(const std::string& s) {
  std::string out = s.substr(0, name_length);
  out.resize(name_length, ' ');
  return out;
}

// A named pipe is opened for one direction only, without waiting for the other end:
// opened for both, reading would never meet the end of the data and writing would
// wait forever for a reader. Reading a pipe that has no writer meets the end at once;
// a report pipe without a reader cannot be opened.
int open_pipe(const std::string& path, bool for_report) {
  int fd = ::open(path.c_str(), (for_report ? O_WRONLY : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    io_failure(for_report ? unit_report : unit_data, "open", std::strerror(err), nullptr, false);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

in_channel& input_channel(int ch) { return ch == unit_data ? datafile : keyboard; }

bool in_refill(in_channel& c) {
  if (c.source_done || !c.open) return false;
  if (c.pos > 0) {  // keep the unread tail at the front of the buffer
    std::memmove(c.buf, c.buf + c.pos, c.len - c.pos);
    c.len -= c.pos;
    c.pos = 0;
  }
  if (c.len == in_channel::capacity) return true;
  if (c.unit == unit_keyboard) flush(screen);  // the question is visible before the wait
  for (;;) {
    ssize_t k = ::read(c.fd, c.buf + c.len, in_channel::capacity - c.len);
    if (k > 0) {
      c.len += static_cast<std::size_t>(k);
      return true;
    }
    if (k == 0) {
      c.source_done = true;
      return false;
    }
    if (errno == EINTR) continue;
    int err = errno;
    c.source_done = true;
    io_failure(c.unit, c.context, std::strerror(err), c.format, false);
  }
}

int in_peek_slow(in_channel& c) {
  if (c.pos >= c.len && !in_refill(c)) return end_of_input;
  if (c.buf[c.pos] != '\r') return c.buf[c.pos];
  if (c.pos + 1 >= c.len) in_refill(c);  // is the carriage return part of a line end?
  if (c.pos + 1 < c.len && c.buf[c.pos + 1] == '\n') return '\n';
  return '\r';
}

void channels_init() {
  set_run_policy({channels_stop, channels_pause});
  sigemptyset(&ending_signals);
  sigaddset(&ending_signals, SIGINT);
  sigaddset(&ending_signals, SIGTERM);

  screen.unit = unit_screen;
  screen.fd = 1;
  screen.open = true;
  report.unit = unit_report;
  keyboard.unit = unit_keyboard;
  keyboard.fd = 0;
  keyboard.open = true;
  datafile.unit = unit_data;

  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_ending_signal;
  sa.sa_mask = ending_signals;  // one handler at a time
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

void write_lines(int ch, const std::string& lines) {
  out_channel* c = output(ch);
  if (c) append(*c, lines.data(), lines.size());
}

void text_line(int ch, std::initializer_list<item> items) {
  std::string s;
  format_text_line(s, items);
  write_lines(ch, s);
}

void empty_line(int ch) { write_lines(ch, "\n"); }

void fixed_line(int ch, std::initializer_list<lay> layout, std::initializer_list<value> values) {
  std::string s;
  format_fixed(s, layout, values);
  write_lines(ch, s);
}

void print_matrix(int ch, const double* a, int r, int c, int ld) {
  static std::string s;  // reused, so that large reports cost no allocation per row
  for (int i = 0; i < r; ++i) {
    s.clear();
    format_matrix(s, a + i, 1, c, ld);
    write_lines(ch, s);
  }
}

void matrix_block(int ch, const char* heading, const double* a, int r, int c, int ld) {
  text_line(ch, {heading});
  empty_line(ch);
  print_matrix(ch, a, r, c, ld);
  empty_line(ch);
}

void row_writer::add(double v) {
  constexpr int per_line = 10;
  if (count % per_line == 0) text += ' ';
  append_f10_5(text, v);
  ++count;
  if (count % per_line == 0) text += '\n';
}

void row_writer::write(int ch) {
  if (count == 0 || count % 10 != 0) text += '\n';
  write_lines(ch, text);
  text.clear();
  count = 0;
}

void read_file_name(std::string& name) {
  in_channel& c = keyboard;
  if (c.ended) io_failure(unit_keyboard, "read start", "end of file", nullptr, false);
  c.context = "fmt";
  c.format = nullptr;
  name.clear();
  std::size_t count = 0;
  for (;;) {
    int ch = in_peek(c);
    if (ch == end_of_input) {
      // A name of the full length needs no line end.
      if (count < static_cast<std::size_t>(name_length))
        io_failure(unit_keyboard, "fmt", "end of file", nullptr, false);
      c.ended = true;
      break;
    }
    in_next(c);
    if (ch == '\n') break;
    if (count < static_cast<std::size_t>(name_length)) name += static_cast<char>(ch);
    ++count;
  }
  name.resize(name_length, ' ');
  c.context = "list in";
  c.format = "list io";
}

void open_by_name(int ch, const std::string& name) {
  std::string path = strip_trailing_blanks(name.substr(0, name_length));
  if (path.empty()) io_failure(ch, "open", "null file name", nullptr, false);

  bool writable = true;
  int fd = -1;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
    fd = open_pipe(path, ch == unit_report);
  } else {
    fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      writable = false;
      fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    }
  }
  if (fd < 0) {
    writable = true;
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
      int err = errno;
      io_failure(ch, "open", std::strerror(err), nullptr, false);
    }
  }

  if (ch == unit_report) {
    close_output(report);
    report.held.clear();
    report.written = false;
    report.fd = fd;
    report.writable = writable;
    report.is_file = true;
    report.name = path;
    report.hold = true;  // until the data file is known to be another file
    report.open = true;
  } else {
    close_input(datafile);
    datafile.fd = fd;
    datafile.name = path;
    datafile.open = true;
    datafile.pos = datafile.len = 0;
    datafile.source_done = datafile.ended = false;
  }
}

std::string channel_name(int ch) {
  if (ch == unit_report && report.open) return pad_name(report.name);
  if (ch == unit_data && datafile.open) return pad_name(datafile.name);
  return pad_name("");
}

bool report_is_data_file() {
  if (!report.open || !datafile.open) return false;
  struct stat a, b;
  if (::fstat(report.fd, &a) != 0 || ::fstat(datafile.fd, &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void release_report() {
  if (!report.hold) return;
  report.hold = false;
  std::string held;
  held.swap(report.held);
  if (!held.empty()) append(report, held.data(), held.size());
}

void close_channel(int ch) {
  out_channel* c = output(ch);
  if (c && !c->hold) flush(*c);  // a failing last write is an input/output failure
  sigset_t old;
  sigprocmask(SIG_BLOCK, &ending_signals, &old);
  if (ch == unit_data) close_input(datafile);
  if (c) {
    if (c->unit == unit_report) report.held.clear();
    close_output(*c);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

[[noreturn]] void end_run(int status) {
  sigprocmask(SIG_BLOCK, &ending_signals, nullptr);
  close_output(screen);
  report.held.clear();  // a report still held was never written: the file stays as it was
  close_output(report);
  close_input(datafile);
#ifdef CANORDO_FUZZING
  sigprocmask(SIG_UNBLOCK, &ending_signals, nullptr);
  throw run_ended{status};
#endif
  std::exit(status);
}

[[noreturn]] void channels_stop(const char* message, int status) {
  flush(screen);
  if (message) write_stderr(std::string("STOP ") + message + " statement executed\n");
  end_run(status);
}

[[noreturn]] void stop_with_line(int iout, std::initializer_list<item> items, int status) {
  text_line(iout, items);
  stop_run(nullptr, status);
}

void channels_pause(const char* message) {
  flush(screen);
  std::string line = "PAUSE ";
  if (message) line += std::string(" ") + message;
  line += " statement executed\n";
  write_stderr(line);

  // The reply comes from the keyboard when it is a terminal, else from the console.
  const bool from_keyboard = ::isatty(0) == 1;
  int tty = -1;
  if (!from_keyboard) {
    tty = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
      write_stderr("s_paus: can't open con!\n");
      end_run(status_signal);
    }
  }
  write_stderr("To resume execution, type go.  Other input will terminate the job.\n");

  auto next_char = [&]() -> int {
    if (from_keyboard) {
      int ch = in_peek(keyboard);
      if (ch != end_of_input) in_next(keyboard);
      return ch;
    }
    unsigned char b;
    for (;;) {
      ssize_t k = ::read(tty, &b, 1);
      if (k == 1) return b;
      if (k < 0 && errno == EINTR) continue;
      return end_of_input;
    }
  };
  const char expected[] = {'g', 'o', '\n'};
  for (char want : expected) {
    if (next_char() != want) {
      if (tty >= 0) ::close(tty);
      write_stderr("STOP\n");
      end_run(status_stopped);
    }
  }
  if (tty >= 0) ::close(tty);
  write_stderr("Execution resumes after PAUSE.\n");
}

[[noreturn]] void io_failure(int ch, const char* context, const char* error_text,
                             const char* format, bool writing) {
  if (ch != unit_screen) flush(screen);
  std::string s = std::string(context) + ": " + error_text + "\n";
  s += state_line(ch) + "\n";
  if (format) s += std::string("last format: ") + format + "\n";
  s += std::string("lately ") + (writing ? "writing" : "reading") +
       " sequential formatted external IO\n";
  write_stderr(s);
  end_run(status_io);
}

#ifdef CANORDO_FUZZING
void channels_reset() {
  close_output(report);
  report.held.clear();
  report.hold = report.written = false;
  report.writable = true;
  report.name.clear();
  close_input(datafile);
  datafile.name.clear();
  screen.used.store(0);
  screen.open = true;
  keyboard.pos = keyboard.len = 0;
  keyboard.source_done = keyboard.ended = false;
  keyboard.open = true;
}
#endif
