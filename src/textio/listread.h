// Free-format reading of one statement (a list of values) from a character source:
//   list_scanner s; list_begin(s, src); list_int(s, v) or list_real(s, v) for each
//   value; list_end(s);
// Values are separated by blanks, tabs, line ends or one comma; a comma where a value
// is sought is a null value (the variable keeps its value); r*v repeats v, r* alone
// stands for r null values; a slash ends the statement (the remaining variables keep
// their values). list_end discards the rest of the line.
// A scanner holds all the state of its statement, so scanners on different sources are
// independent (two threads may read two texts at once). A read that fails returns false
// and leaves the reason in the scanner's status; every later read of the statement then
// returns false at once.
#pragma once

#include <string>

#include "textio/char_source.h"

enum class scan_status {
  ok,
  end_of_file,   // the input ended while a value was sought
  read_start,    // the previous statement met the end of the input: nothing more to read
  bad_number,    // a field that does not begin like a number (a letter, a quote, a lone sign)
  bad_integer,   // a decimal point or an exponent letter in an integer
  bad_exponent,  // an exponent marker without digits, or an exponent above 99999999
  bad_repeat,    // a repeat factor of zero, or a negative one
};

struct list_scanner {
  char_source* src = nullptr;
  scan_status status = scan_status::ok;
  std::string bad_text;  // a bad value's characters, as far as they were in hand
  // The statement in progress.
  bool slash_seen = false;
  long long repeat_left = 0;  // copies of the repeated item still to hand out
  bool repeat_null = false;
  int repeat_int = 0;
  int repeat_range = 0;
  double repeat_real = 0;
  // Scratch of the value being read.
  std::string token;        // its characters so far (the first few)
  std::string int_digits;   // digits before the point (or of an integer)
  std::string frac_digits;  // digits after the point
  std::string converted;    // the real rewritten for std::from_chars
};

// Starts a statement on src; false (read_start) when the last one met the end of src.
bool list_begin(list_scanner& s, char_source& src);
// One integer. A value outside the signed 32-bit range gives -2147483648, and range (when
// given) is set to +1 above the range, -1 below it, 0 inside.
bool list_int(list_scanner& s, int& v, int* range = nullptr);
// One real: the nearest double to the digits, however many; infinite beyond the doubles.
bool list_real(list_scanner& s, double& v);
// Ends the statement: discards the rest of the line.
void list_end(list_scanner& s);

// The same on channel 5 or 2 for the console: a reading error ends the run with its
// input/output failure, naming the channel.
void list_begin(int ch);
void list_int(int& v);
void list_real(double& v);
void list_end();
// The first line of the diagnostic of a scanner's failure: context and error text.
const char* scan_context(scan_status st);
const char* scan_error_text(scan_status st);
