// The reading of canordo-batch's inputs: the CSV tables (or the console's data file)
// into the run's names and the numbers the engine analyses.
#pragma once

#include <string>
#include <vector>

#include "batch/run.h"
#include "input/csv.h"

// A file's whole text ("-": standard input), refused when it cannot fit in memory.
std::string read_file(const std::string& path);

// A CSV table with its names checked: no site or column name given twice, none empty.
// The explanatory table keeps its cells' text for the model coding.
csv_table read_table(const std::string& path, const batch_options& o, bool explanatory);

// --transform of Y, said on the screen.
void transform_table(const batch_run& run, std::vector<double>& y);

// The CSV tables into the run: the rows of X matched to Y's, the sites with a missing
// value left out (--na omit), X coded as a model matrix, Y transformed, and the
// variables that are constant or collinear with the ones before them left out. y and x
// are what the engine analyses.
void load_tables(batch_run& run, std::vector<double>& y, std::vector<double>& x);

// The console's data file into the run: the sites, species and variables have numbers
// for names; Y transformed.
void load_data_file(batch_run& run, std::vector<double>& y, std::vector<double>& x);
