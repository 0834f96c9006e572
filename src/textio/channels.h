// The program's numbered text channels and the ways a run ends.
//   5 keyboard (standard input)   6 screen (standard output)
//   7 report file                 2 data file
// Output is held in one buffer per channel and written in large blocks; the screen
// is flushed before every read of the keyboard, and the report written so far before
// the screen shows more. Every end of the run (normal end, stop, declined pause,
// input/output failure, signal) goes through end_run, which writes what is buffered,
// cuts each written file at the end of this run's text and closes the channels.
// What a stop or a pause means is the front end's policy (kernels/run_control.h); the
// channels only give it the means: end_run, the standard error, the keyboard.
#pragma once

#include <signal.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "kernels/run_control.h"
#include "textio/format.h"


// The channels: 2 the data file, 5 the keyboard (standard input), 6 the screen
// (standard output), 7 the report file.
constexpr int unit_data = 2;
constexpr int unit_keyboard = 5;
constexpr int unit_screen = 6;
constexpr int unit_report = 7;

// The length of a file name text.
constexpr int name_length = 79;

// Sets up the channels and the signal handlers; called once at start. Every signal
// that would end the process ends the run as an interrupt does (the report cut at what
// was written, status 1), but those ignored at start stay ignored; a closed pipe or a
// file-size limit is a failed write.
void channels_init();

// Runs start() with the ending signals blocked, so that the threads it starts (the
// kernels' pool) inherit them blocked and every handler runs on the calling thread:
// there, a handler never interrupts a channel's write from another thread.
void with_ending_signals_blocked(void (*start)());

// The asynchronous signals that end the process unless handled (hangup, interrupt, quit,
// termination, timers, user and real-time signals...), as channels_init sets them.
const sigset_t& ending_signal_set();

// Report and dialogue output, all in complete lines.
void text_line(int ch, std::initializer_list<item> items);
void empty_line(int ch);
void fixed_line(int ch, std::initializer_list<lay> layout, std::initializer_list<value> values = {});
// The r x c matrix a (leading dimension ld) row after row; a vector of k values is
// print_matrix(ch, v, 1, k, 1).
void print_matrix(int ch, const double* a, int r, int c, int ld);
// One record of computed values in the matrix layout, built value by value:
//   row_writer r; for (...) r.add(v); r.write(ch);
class line_sink;
struct row_writer {
  std::string text;
  int count = 0;
  void add(double v);
  void write(int ch);
  void write(line_sink& out);  // the same lines into a sink (textio/sink.h)
};
// A heading line, an empty line, the matrix, an empty line: the report's matrix block.
void matrix_block(int ch, const char* heading, const double* a, int r, int c, int ld);
// Appends already formatted complete lines to a channel.
void write_lines(int ch, const std::string& lines);
// Writes what channel 6 or 7 holds in its buffer now; a failure is an input/output failure.
void flush_channel(int ch);
// Writes text to standard error at once (a failure there is ignored: nowhere to say it).
void write_stderr(std::string_view text);

// Keyboard input.
void read_answer(int& v);  // one integer answer; a null answer leaves v unchanged
// One line, cut or filled with blanks to 79 characters. False when the line held more
// than 79 characters before its trailing blanks (name is then its first 79).
bool read_file_name(std::string& name);
// The next character typed on the keyboard, taken from the same buffered input as the
// answers: '\n' for a line end, end_of_input (-1) at the end.
int read_keyboard_char();

// Connects channel 7 or 2 to the named file, trailing blanks removed. The report: read-
// write, else read-only, else created. The data file: read only, never created. A name
// of blanks only, or a file that cannot be opened, ends the run with the open failure.
void open_by_name(int ch, const std::string& name);
// The data file as open_by_name(2, name) connects it, except that a file that cannot be
// opened leaves channel 2 closed and returns the system's error number (0 on success).
int open_data_file(const std::string& name);
// The name the channel is connected to, filled with blanks to 79 characters.
std::string channel_name(int ch);
// Closes one channel; a written file is cut at the end of what this run wrote.
void close_channel(int ch);

// Report file lines are held in memory until the data file is known to be another
// file; release_report writes them from then on.
bool report_is_data_file();
void release_report();
// Takes an exclusive advisory lock on a report file that is a regular file, for the run;
// false when another process holds one.
bool lock_report();
// 0, 1 or 2 when the report file is the program's own standard input, output or error
// (the same regular file); -1 otherwise.
int report_standard_stream();

// Writes what is buffered, cuts and closes every open channel, exits with status.
[[noreturn]] void end_run(int status);

#ifdef CANORDO_FUZZING
// Fuzzing builds read many inputs in one process: there, end_run throws this after
// closing the channels, and channels_reset makes every channel new again.
struct run_ended {
  int status;
};
void channels_reset();
#endif

// A message of the report that ends the run: the text line on channel iout, then the
// stop with status. When the report goes to a file, the line is also written to
// standard error, so that the reason shows where the run was started.
[[noreturn]] void stop_with_line(int iout, std::initializer_list<item> items, int status);
// The same for a message already formatted as complete lines.
[[noreturn]] void stop_with_lines(int iout, const std::string& lines, int status);

// Input/output failure: the four-part diagnostic on standard error, then end_run.
//   context, error_text: first line "context: error_text"
//   format: the "last format" text, or nullptr for none
[[noreturn]] void io_failure(int ch, const char* context, const char* error_text,
                             const char* format, bool writing);
// A front end with its own words for an input/output failure: called by io_failure in
// place of the diagnostic; it must not return (it exits or throws). nullptr: the diagnostic.
void set_io_failure_handler(void (*handler)(int ch, const char* context, const char* error_text));
