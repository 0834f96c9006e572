// The start of the console program, and what a stop or a pause means on the console.
#pragma once

#include <string>

// Sets up the channels and the signal handlers and installs the console's stop and
// pause policy. Answers --help and --version (a short usage or the version on the
// screen, status 0); any other argument is ignored.
void console_start(int argc, char** argv);

// The console's policy, as console_start installs it.
// Ends the run: writes "STOP <message> statement executed" to standard error when a
// message is given, then closes the channels and exits with status.
[[noreturn]] void console_stop(const char* message, int status);
// Writes the pause to standard error and waits for go and a line end, read from the
// keyboard when it is a terminal, else from the console device; any other reply stops
// the run (status 3), and a console that cannot be opened ends it with status 1.
void console_pause(const char* message);

// A refusal of the dialogue: the text line on the screen (on standard error when the
// screen is the very file the refusal protects), then the stop with status.
[[noreturn]] void refuse_on_screen(const std::string& text, int status, bool screen_is_the_file = false);
// The refusal of a file name longer than 79 characters (status 2): nothing is opened.
[[noreturn]] void refuse_long_name(int lang);
