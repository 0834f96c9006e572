// The opening of a report: the banner, the summary of the data file and the largest
// numbers of eigenvalues, as the dialogue writes them between its questions.
#pragma once

#include <string>

#include "analysis/fault.h"
#include "analysis/settings.h"
#include "textio/sink.h"

// The banner: the program's title and its author.
void report_banner(line_sink& out, int lang);
// The data file's name (as typed, blanks included) and its counts.
void report_data_summary(line_sink& out, int lang, const std::string& name, int n, int p, int m);
// The largest numbers of canonical and non-canonical eigenvalues.
void report_axis_counts(line_sink& out, int lang, int maxcanon, int maxnoncanon);

// The report file of a run without a dialogue, as the console program writes it after
// these answers, into out: banner, data summary, axis counts, then the analysis of y and
// x in w reported as it goes (report_observer). Returns the fault that ended the
// analysis, whose message is not written.
struct run_settings;
struct workspace;
fault report_whole_run(line_sink& out, const std::string& data_name, run_settings s, int n,
                       int p, int m, workspace& w);

// The same report at print level 0 written from the engine's result of that run (r, as
// ordinate() returned it, with the largest numbers of axes of the console program):
// the same bytes, with nothing computed again. data_name as for report_whole_run.
struct ordination_result;
void report_result(line_sink& out, int lang, ordination_method method, scaling_type scaling,
                   const std::string& data_name, int n, int p, int m,
                   const ordination_result& r);
