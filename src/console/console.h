// The start of the console program: what it does before the first question.
#pragma once

// Sets up the channels, the signal handlers and the console's stop and pause policy.
void console_start(int argc, char** argv);
