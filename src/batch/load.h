// The reading of canordo-batch's inputs: the CSV tables (or the console's data file)
// into the run's names and the numbers the engine analyses.
#pragma once

#include <string>
#include <vector>

#include "analysis/alias.h"
#include "batch/run.h"
#include "input/csv.h"

// A file's whole text ("-": standard input), refused when it cannot fit in memory.
std::string read_file(const std::string& path);

// A CSV table with its names checked: no site or column name given twice, none empty.
// The explanatory table keeps its cells' text for the model coding.
csv_table read_table(const std::string& path, const batch_options& o, bool explanatory);

// --transform of Y, said on the screen.
void transform_table(const batch_run& run, std::vector<double>& y);
// CA / CCA: the species absent from every site left out of y and run (said on the screen).
void leave_out_empty_species(batch_run& run, std::vector<double>& y);

// The CSV tables into the run: the rows of X matched to Y's, the sites with a missing
// value left out (--na omit), X coded as a model matrix, Y transformed, and the
// variables that are constant or collinear with the ones before them left out (with
// --select forward, only the constant ones). y and x are what the engine analyses.
void load_tables(batch_run& run, std::vector<double>& y, std::vector<double>& x);

// The sites' weights of the aliasing checks: for CCA the sums of the rows of y (run.n x
// run.p, as the engine has it); empty otherwise.
std::vector<double> aliasing_weights(const batch_run& run, const double* y);

// Of the m columns of x (run.n x m), those kept (indices 0..m-1): the ones neither
// constant nor a combination of the covariables (run.z) and the columns before them.
alias_result independent_columns(const batch_run& run, int m, const double* x, const std::vector<double>& weights);

// The console's data file into the run: the sites, species and variables have numbers
// for names; Y transformed.
void load_data_file(batch_run& run, std::vector<double>& y, std::vector<double>& x);
