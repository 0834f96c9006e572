// The program's numbered text channels and the ways a run ends.
//   5 keyboard (standard input)   6 screen (standard output)
//   7 report file                 2 data file
// Output is held in one buffer per channel and written in large blocks; the screen
// is flushed before every read of the keyboard. Every end of the run (normal end,
// stop, declined pause, input/output failure, signal) goes through end_run, which
// writes what is buffered, cuts each written file at the end of this run's text and
// closes the channels.
#pragma once

#include <initializer_list>
#include <string>

#include "kernels/run_control.h"
#include "textio/format.h"


// The length of a file name text.
constexpr int name_length = 79;

// Sets up the channels and the interrupt and termination handlers; called once at start.
void channels_init();

// Report and dialogue output, all in complete lines.
void text_line(int ch, std::initializer_list<item> items);
void empty_line(int ch);
void fixed_line(int ch, std::initializer_list<lay> layout, std::initializer_list<value> values = {});
// The r x c matrix a (leading dimension ld) row after row; a vector of k values is
// print_matrix(ch, v, 1, k, 1).
void print_matrix(int ch, const double* a, int r, int c, int ld);
// One record of computed values in the matrix layout, built value by value:
//   row_writer r; for (...) r.add(v); r.write(ch);
struct row_writer {
  std::string text;
  int count = 0;
  void add(double v);
  void write(int ch);
};
// A heading line, an empty line, the matrix, an empty line: the report's matrix block.
void matrix_block(int ch, const char* heading, const double* a, int r, int c, int ld);
// Appends already formatted complete lines to a channel.
void write_lines(int ch, const std::string& lines);

// Keyboard input.
void read_answer(int& v);             // one integer answer; a null answer leaves v unchanged
void read_file_name(std::string& name);  // one line, cut or filled with blanks to 79 characters

// Connects channel 7 or 2 to the named file: read-write, else read-only, else created.
void open_by_name(int ch, const std::string& name);
// The name the channel is connected to, filled with blanks to 79 characters.
std::string channel_name(int ch);
// Closes one channel; a written file is cut at the end of what this run wrote.
void close_channel(int ch);

// Report file lines are held in memory until the data file is known to be another
// file; release_report writes them from then on.
bool report_is_data_file();
void release_report();

// The console's stop and pause, installed as the run policy by channels_init.
// Ends the run: writes "STOP <message> statement executed" when a message is given.
[[noreturn]] void channels_stop(const char* message, int status);
// Suspends the run until the user types go; any other reply ends it.
void channels_pause(const char* message);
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
// stop with status.
[[noreturn]] void stop_with_line(int iout, std::initializer_list<item> items, int status);

// Input/output failure: the four-part diagnostic on standard error, then end_run.
//   context, error_text: first line "context: error_text"
//   format: the "last format" text, or nullptr for none
[[noreturn]] void io_failure(int ch, const char* context, const char* error_text,
                             const char* format, bool writing);
