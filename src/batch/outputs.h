// The files canordo-batch writes. Those of --out are one table (outputs.cpp): each
// file's name, how its text is made and when a run wants it. The targets are the
// table's files in its order, then the report of --report; a file the run does not
// want is still a target, so that an old one of that name is removed (with --force) and
// the folder never holds the files of two runs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "batch/figure.h"
#include "batch/options.h"
#include "batch/outfiles.h"
#include "batch/run.h"

// The report's place among the targets, after the table's files.
extern const std::size_t report_target;

// The output folder made and locked for the run, stale temporary files removed, and
// every target checked (see check_targets), before anything is read or computed.
std::vector<output_file> claim_targets(const batch_options& o);

// Every file of the table made from the run and its figures when the run wants it,
// an old one removed when it does not, all or nothing (see write_all); the report,
// written already, renamed with them.
void write_outputs(std::vector<output_file>& files, const batch_run& run, const figure_data& figures);

// The summary line: the files written in --out, the report, and the old files removed.
std::string wrote_line(const std::vector<output_file>& files, const batch_options& o);

// The help's line of the files of --out and when each is written, from the table, in
// the language lang (1 French, 2 English).
std::string outputs_help(int lang);
