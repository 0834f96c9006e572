// What a run of canordo-batch says on the terminal, and how a run that cannot go on
// ends: its steps throw a failure, which main words on standard error and turns into
// the exit status.
#pragma once

#include <string>

#include "batch/options.h"
#include "kernels/run_control.h"  // the exit statuses

// The language of the messages (1 French, 2 English), set from --lang before the run.
extern int lang;

struct failure {
  int status;
  std::string message;
};

[[noreturn]] void fail(int status, const std::string& message);

// Text for the terminal: control characters (an escape sequence in a name, a NUL byte)
// are shown as \xHH rather than sent raw.
std::string shown(const std::string& text);

// A warning on standard error, after the program's name.
void warn(const std::string& message);

// A line on standard output (checked by main when the run ends); the second form after
// the program's name and only without --quiet.
void say_out(const std::string& line);
void say_out(const batch_options& o, const std::string& line);

// The name of an input in messages: "-" is standard input.
std::string input_name(const std::string& path);
