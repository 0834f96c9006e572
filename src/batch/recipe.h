// One run of canordo-batch, from its options to its outputs (recipe.cpp reads as the
// list of its steps).
#pragma once

#include "batch/options.h"

// The engine's stops and pauses, and a failed write of the report or of standard
// output, made failures of the run: installed by main before the run.
void install_run_handlers();

// The run: its exit status, or a failure thrown (see batch/terminal.h). Any failure
// before the outputs are written leaves the output folder as it was.
int run_batch(const batch_options& options);
