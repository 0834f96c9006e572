// --report: the console program's report of the same analysis, written from the run's
// result straight into the output file's temporary file (no channel, so no limit on the
// name), so that it is renamed with the other outputs.
#pragma once

#include <string>

#include "batch/outfiles.h"
#include "batch/run.h"

// Writes the report of run.result (as the engine returned it: before --orient and
// --scores turn or rescale its scores) into f's temporary file (beside f.path, or in
// folder when f is written in place). data_name is the name the data summary shows.
// Returns false with error set when the temporary file cannot be created, written or
// synced.
bool write_report(const batch_run& run, const std::string& data_name, output_file& f,
                  const std::string& folder, std::string& error);
