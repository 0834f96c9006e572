// Every test process starts as the console program does: with the console's policy for
// stops and pauses (STOP texts, statuses, the go reply), so that a test that sets up
// the channels and runs a step that stops sees what the program would do. Tests of the
// kernels install their own recording_policy over it.
#include "console/console.h"
#include "kernels/run_control.h"

namespace {

const bool installed = (set_run_policy({console_stop, console_pause}), true);

}  // namespace
