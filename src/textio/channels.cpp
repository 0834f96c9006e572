// Channels 2, 5, 6 and 7, and every way a run ends.
//
// Output goes into one fixed buffer per output channel, in complete lines only, and
// is written with write(2) in large blocks. The signal handler may thus write the
// buffer itself. What it reads of a channel is only lock-free atomics and volatile
// sig_atomic_t: the count of buffered bytes is published only after a whole line has
// been copied, and every other field it reads (descriptor, open, file, cut, failed) is
// changed with the ending signals blocked, as is every block write, so a handler never
// sees half a line or a channel half opened, and never writes a block twice. A written
// report file is cut (ftruncate) at the end of this run's text when it is closed,
// whatever ended the run, a failed write included.
#include "textio/channels.h"
#include "textio/sink.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "textio/inchannel.h"

namespace {


static_assert(std::atomic<std::size_t>::is_always_lock_free,
              "the signal handler reads the buffered count");

struct out_channel {
  int unit = 0;
  volatile sig_atomic_t fd = -1;
  volatile sig_atomic_t open = 0;
  volatile sig_atomic_t is_file = 0;  // a named file, closed and cut at the end (the screen is not)
  volatile sig_atomic_t cut = 0;      // this run's text has begun in the file: cut it at close
  volatile sig_atomic_t failed = 0;   // a write failed: nothing more goes there, the cut still does
  bool writable = true;
  bool hold = false;  // lines wait in held until release_report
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

// The asynchronous signals that end the run; with the faults, they are blocked while
// channel state changes (a fault sent by another process waits as they do; a fault of
// the program there gets the default action).
sigset_t ending_signals;
sigset_t guarded_signals;

// The thread that handles the signals: a handler called on another thread (the kernels'
// pool) passes the signal on to it, so that no handler writes a channel while this one
// is writing it. 0 until channels_init.
volatile pid_t main_thread = 0;
struct sigaction fault_action;  // re-installed when passed on: it resets itself

// Blocks the ending signals and the faults for its scope.
struct signals_blocked {
  sigset_t old;
  signals_blocked() { sigprocmask(SIG_BLOCK, &guarded_signals, &old); }
  ~signals_blocked() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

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

// Writes one block of complete lines; signals wait until it is written. When
// buffered, the buffer is emptied in the same stretch, so no handler writes it again.
// A failure leaves the file as far as it was written, to be cut there.
void write_block(out_channel& c, const char* s, std::size_t n, bool buffered) {
  bool ok;
  int err = 0;
  {
    signals_blocked guard;
    ok = write_all(c.fd, s, n);
    if (!ok) {
      err = errno;
      c.failed = 1;
    }
    if (buffered) c.used.store(0, std::memory_order_release);
  }
  if (!ok) io_failure(c.unit, "write", std::strerror(err), "list io", true);
}

// Writes the buffered lines.
void flush(out_channel& c) {
  std::size_t n = c.used.load(std::memory_order_acquire);
  if (n > 0 && c.open && !c.failed) write_block(c, c.buf, n, true);
}

void append(out_channel& c, const char* s, std::size_t n) {
  if (c.unit == unit_report && !c.writable)
    io_failure(unit_report, "list output start", "can't write file", "list io", true);
  if (c.hold) {
    c.held.append(s, n);
    return;
  }
  // The report written so far goes out before the screen shows more: a report that
  // cannot be written fails before the closing line of a run appears.
  if (c.unit == unit_screen && report.open && !report.hold) flush(report);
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
}

// Closing from an ordinary context or from a signal handler: only async-signal-safe
// calls, with the ending signals blocked. A held report was never written and is left
// as it was.
void close_output(out_channel& c) {
  if (!c.open) return;
  std::size_t n = c.used.load(std::memory_order_acquire);
  if (n > 0 && !c.failed) write_all(c.fd, c.buf, n);
  c.used.store(0, std::memory_order_release);
  if (c.is_file) {
    if (c.cut) {
      off_t end = ::lseek(c.fd, 0, SEEK_CUR);
      if (end >= 0) (void)!::ftruncate(c.fd, end);
    }
    ::close(c.fd);
  }
  c.open = 0;
}

void close_input(in_channel& c) {
  if (!c.open) return;
  if (c.fd > 2) ::close(c.fd);
  c.open = false;
}

// Ends the run on a signal: what the screen holds, the message, then the report cut at
// what was written. It may run at any point of the program, so it reads only the
// signal-safe fields of the two output channels and makes only async-signal-safe calls.
extern "C" void on_ending_signal(int sig) {
  if (main_thread != 0 && static_cast<pid_t>(::syscall(SYS_gettid)) != main_thread) {
    if (sigismember(&ending_signals, sig) == 0) ::sigaction(sig, &fault_action, nullptr);
    ::syscall(SYS_tgkill, ::getpid(), main_thread, sig);
    for (;;) ::pause();  // until the main thread ends the process
  }
  const char* text = sig == SIGINT ? "Interrupt\n" : "Killed\n";
  close_output(screen);
  write_all(2, text, std::strlen(text));
  close_output(report);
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

bool is_fifo(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// A named pipe is opened for one direction only, without waiting for the other end:
// opened for both, reading would never meet the end of the data and writing would
// wait forever for a reader. Reading a pipe that has no writer meets the end at once;
// a report pipe without a reader cannot be opened. Returns -1 with errno on a failure.
int open_pipe(const std::string& path, bool for_report) {
  int fd = ::open(path.c_str(), (for_report ? O_WRONLY : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

bool channel_more(char_source& s) {
  in_channel& c = *static_cast<in_channel*>(s.owner);
  if (c.source_done || !c.open) return false;
  if (s.pos > 0) {  // keep the unread tail at the front of the buffer
    std::memmove(c.buf, c.buf + s.pos, s.len - s.pos);
    s.len -= s.pos;
    s.pos = 0;
  }
  if (s.len == in_channel::capacity) return true;
  if (c.unit == unit_keyboard) flush(screen);  // the question is visible before the wait
  for (;;) {
    ssize_t k = ::read(c.fd, c.buf + s.len, in_channel::capacity - s.len);
    if (k > 0) {
      s.len += static_cast<std::size_t>(k);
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

namespace {

// A new, empty window on the channel's file.
void reset_input(in_channel& c) {
  c.src = char_source{};
  c.src.data = c.buf;
  c.src.more = channel_more;
  c.src.owner = &c;
  c.source_done = false;
}

// No file of the run may land on descriptor 0, 1 or 2, where the dialogue and the
// diagnostics go: a standard stream that is closed at start gets /dev/null.
void open_missing_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

// The handler for one signal: always for the interrupt and the termination request; for
// the other ending signals only when the program was not started with them ignored (as
// nohup does) nor handled (as a sanitizer does for the faults).
void handle(int sig, const struct sigaction& sa, bool always) {
  struct sigaction old;
  if (sigaction(sig, nullptr, &old) != 0) return;
  if (!always && old.sa_handler != SIG_DFL) return;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

in_channel& input_channel(int ch) { return ch == unit_data ? datafile : keyboard; }

const sigset_t& ending_signal_set() { return ending_signals; }

void channels_init() {
  open_missing_standard_streams();

  const int asynchronous[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGALRM, SIGUSR1,
                              SIGUSR2, SIGPOLL, SIGPROF,   SIGVTALRM, SIGXCPU,
#ifdef SIGPWR
                              SIGPWR,
#endif
#ifdef SIGSTKFLT
                              SIGSTKFLT,
#endif
  };
  // Faults of the program itself; the report is still cut where it was written.
  const int faults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

  sigemptyset(&ending_signals);
  for (int sig : asynchronous) sigaddset(&ending_signals, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&ending_signals, sig);
  guarded_signals = ending_signals;
  for (int sig : faults) sigaddset(&guarded_signals, sig);
  main_thread = static_cast<pid_t>(::syscall(SYS_gettid));

  screen.unit = unit_screen;
  screen.fd = 1;
  screen.open = 1;
  report.unit = unit_report;
  keyboard.unit = unit_keyboard;
  keyboard.fd = 0;
  keyboard.open = true;
  reset_input(keyboard);
  datafile.unit = unit_data;
  reset_input(datafile);

  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_ending_signal;
  sa.sa_mask = guarded_signals;  // one handler at a time
  handle(SIGINT, sa, true);
  handle(SIGTERM, sa, true);
#ifndef CANORDO_FUZZING  // the fuzzing engine keeps the other signals for itself
  for (int sig : asynchronous) handle(sig, sa, false);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) handle(sig, sa, false);
  sa.sa_flags = SA_RESETHAND;  // a fault inside the handler gets the default action
  fault_action = sa;
  for (int sig : faults) handle(sig, sa, false);
#else
  (void)faults;
#endif

  // A write to a pipe without reader, or beyond the file-size limit, fails instead of
  // ending the process: the run then ends with its input/output failure.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

void with_ending_signals_blocked(void (*start)()) {
  // The faults stay open: a fault on a started thread is passed on to this one.
  sigset_t old;
  sigprocmask(SIG_BLOCK, &ending_signals, &old);
  start();
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void write_lines(int ch, const std::string& lines) {
  out_channel* c = output(ch);
  if (c) append(*c, lines.data(), lines.size());
}

void flush_channel(int ch) {
  out_channel* c = output(ch);
  if (c && !c->hold) flush(*c);
}

void write_stderr(std::string_view text) { write_all(2, text.data(), text.size()); }

void text_line(int ch, std::initializer_list<item> items) {
  channel_sink out(ch);
  text_line(out, items);
}

void empty_line(int ch) {
  channel_sink out(ch);
  empty_line(out);
}

void fixed_line(int ch, std::initializer_list<lay> layout, std::initializer_list<value> values) {
  channel_sink out(ch);
  fixed_line(out, layout, values);
}

void print_matrix(int ch, const double* a, int r, int c, int ld) {
  channel_sink out(ch);
  print_matrix(out, a, r, c, ld);
}

void matrix_block(int ch, const char* heading, const double* a, int r, int c, int ld) {
  channel_sink out(ch);
  matrix_block(out, heading, a, r, c, ld);
}

void row_writer::add(double v) {
  constexpr int per_line = 10;
  if (count % per_line == 0) text += ' ';
  append_f10_5(text, v);
  ++count;
  if (count % per_line == 0) text += '\n';
}

void row_writer::write(line_sink& out) {
  if (count == 0 || count % 10 != 0) text += '\n';
  out.write(text);
  text.clear();
  count = 0;
}

void row_writer::write(int ch) {
  channel_sink out(ch);
  write(out);
}

bool read_file_name(std::string& name) {
  in_channel& c = keyboard;
  if (c.src.ended) io_failure(unit_keyboard, "read start", "end of file", nullptr, false);
  c.context = "fmt";
  c.format = nullptr;
  name.clear();
  std::size_t count = 0;
  std::size_t last_nonblank = 0;  // position of the line's last character that is not a blank
  for (;;) {
    int ch = src_peek(c.src);
    if (ch == end_of_input) {
      // A name of the full length needs no line end.
      if (count < static_cast<std::size_t>(name_length))
        io_failure(unit_keyboard, "fmt", "end of file", nullptr, false);
      c.src.ended = true;
      break;
    }
    src_next(c.src);
    if (ch == '\n') break;
    if (count < static_cast<std::size_t>(name_length)) name += static_cast<char>(ch);
    ++count;
    if (ch != ' ') last_nonblank = count;
  }
  name.resize(name_length, ' ');
  c.context = "list in";
  c.format = "list io";
  return last_nonblank <= static_cast<std::size_t>(name_length);
}

int read_keyboard_char() {
  int ch = src_peek(keyboard.src);
  if (ch != end_of_input) src_next(keyboard.src);
  return ch;
}

int open_data_file(const std::string& name) {
  std::string path = strip_trailing_blanks(name.substr(0, name_length));
  if (path.empty()) io_failure(unit_data, "open", "null file name", nullptr, false);
  int fd = is_fifo(path) ? open_pipe(path, false)
                         : ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  // A folder opens for reading but has no data: refused as it is named, like a file that
  // cannot be read.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  close_input(datafile);
  datafile.fd = fd;
  datafile.name = path;
  datafile.open = true;
  reset_input(datafile);
  return 0;
}

namespace {
void connect_report(int fd, bool writable, const std::string& path);
void (*io_failure_handler)(int, const char*, const char*) = nullptr;
}  // namespace

void set_io_failure_handler(void (*handler)(int ch, const char* context, const char* error_text)) {
  io_failure_handler = handler;
}

void open_by_name(int ch, const std::string& name) {
  if (ch == unit_data) {
    if (int err = open_data_file(name)) io_failure(ch, "open", std::strerror(err), nullptr, false);
    return;
  }
  std::string path = strip_trailing_blanks(name.substr(0, name_length));
  if (path.empty()) io_failure(ch, "open", "null file name", nullptr, false);

  bool writable = true;
  int fd = -1;
  if (is_fifo(path)) {
    fd = open_pipe(path, true);
    if (fd < 0) {
      int err = errno;
      io_failure(ch, "open", std::strerror(err), nullptr, false);
    }
  } else {
    fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // A file that is not there is created at once: tried read-only first, it could be
    // opened so by a race with another run creating it, and then not be written.
    if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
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

  connect_report(fd, writable, path);
}

namespace {

void connect_report(int fd, bool writable, const std::string& path) {
  signals_blocked guard;
  close_output(report);
  report.held.clear();
  report.used.store(0);
  report.fd = fd;
  report.writable = writable;
  report.is_file = 1;
  report.cut = 0;
  report.failed = 0;
  report.name = path;
  report.hold = true;  // until the data file is known to be another file
  report.open = 1;
}

}  // namespace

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

bool lock_report() {
  struct stat st;
  if (!report.open || ::fstat(report.fd, &st) != 0 || !S_ISREG(st.st_mode)) return true;
  while (::flock(report.fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return errno != EWOULDBLOCK;  // a file system without locks: go on without one
  }
  return true;
}

int report_standard_stream() {
  struct stat r, s;
  if (!report.open || ::fstat(report.fd, &r) != 0 || !S_ISREG(r.st_mode)) return -1;
  for (int fd : {1, 2, 0})
    if (::fstat(fd, &s) == 0 && s.st_dev == r.st_dev && s.st_ino == r.st_ino) return fd;
  return -1;
}

void release_report() {
  if (!report.hold) return;
  {
    signals_blocked guard;
    report.hold = false;
    if (report.writable) report.cut = 1;  // this run's text begins at the file's start
  }
  std::string held;
  held.swap(report.held);
  if (!held.empty()) append(report, held.data(), held.size());
}

void close_channel(int ch) {
  out_channel* c = output(ch);
  if (c && !c->hold) flush(*c);  // a failing last write is an input/output failure
  signals_blocked guard;
  if (ch == unit_data) close_input(datafile);
  if (c) {
    if (c->unit == unit_report) report.held.clear();
    close_output(*c);
  }
}

[[noreturn]] void end_run(int status) {
  sigprocmask(SIG_BLOCK, &guarded_signals, nullptr);
  close_output(screen);
  report.held.clear();  // a report still held was never written: the file stays as it was
  close_output(report);
  close_input(datafile);
#ifdef CANORDO_FUZZING
  sigprocmask(SIG_UNBLOCK, &guarded_signals, nullptr);
  throw run_ended{status};
#endif
  std::exit(status);
}

[[noreturn]] void stop_with_lines(int iout, const std::string& lines, int status) {
  write_lines(iout, lines);
  if (iout == unit_report && report.open) {
    flush(screen);
    write_stderr(lines);
  }
  stop_run(nullptr, status);
}

[[noreturn]] void stop_with_line(int iout, std::initializer_list<item> items, int status) {
  std::string s;
  format_text_line(s, items);
  stop_with_lines(iout, s, status);
}

[[noreturn]] void io_failure(int ch, const char* context, const char* error_text,
                             const char* format, bool writing) {
  if (io_failure_handler) io_failure_handler(ch, context, error_text);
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
  report.hold = false;
  report.cut = report.failed = 0;
  report.writable = true;
  report.name.clear();
  close_input(datafile);
  datafile.name.clear();
  reset_input(datafile);
  screen.used.store(0);
  screen.failed = 0;
  screen.open = 1;
  keyboard.open = true;
  reset_input(keyboard);
}
#endif
