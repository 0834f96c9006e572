// --report: the console program's report of the same analysis, written through the
// report channel into the output file's temporary file, so that it is renamed with
// the other outputs.
#pragma once

#include <string>
#include <vector>

#include "batch/outfiles.h"
#include "batch/run.h"

// Writes the report of the run on y (n x p) and x (n x m), both column by column with
// leading dimension n, into f's temporary file (beside f.path, or in folder when f is
// written in place). data_name is the name the data summary shows. Returns false with
// error set when the temporary file cannot be created. A failing write goes through the
// channels' input/output failure (see set_io_failure_handler).
bool write_report(const batch_run& run, const double* y, const double* x, const std::string& data_name,
                  output_file& f, const std::string& folder, std::string& error);
