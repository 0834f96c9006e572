// Free-format reading of one statement (a list of values) from channel 5 or 2:
//   list_begin(ch); list_int(v) or list_real(v) for each value; list_end();
// Values are separated by blanks, tabs, line ends or one comma; a comma where a
// value is sought is a null value (the variable keeps its value); r*v repeats v,
// r* alone stands for r null values; a slash ends the statement (the remaining
// variables keep their values). list_end discards the rest of the line.
// Every reading error ends the run with its input/output failure.
#pragma once

void list_begin(int ch);
void list_int(int& v);
void list_real(double& v);
void list_end();
