// The messages of canordo-batch, each in French and English, with numbered places
// {1}, {2}, ... filled by say(). Plain ASCII like the console program's texts.
#pragma once

#include <initializer_list>
#include <string>

#include "analysis/ordinate.h"
#include "batch/csv.h"
#include "batch/names.h"
#include "input/datafile.h"
#include "textio/texts.h"

// The message with {k} replaced by the k-th argument.
std::string say(const bilingual& message, int lang, std::initializer_list<std::string> args = {});

// The reason a CSV file was refused, with the file's name, line, column and cell.
std::string csv_message(const csv_fault& fault, const std::string& file, int lang);

// The reason the names of the tables were refused.
std::string name_message(const name_fault& fault, const std::string& file, const std::string& other_file,
                         int lang);

// The reason the console's data file was refused, with the place in it.
std::string data_message(const data_error& error, const std::string& file, int lang);

namespace msg {
extern const bilingual cannot_read, exists, cannot_make_folder, cannot_write, too_few_sites,
    too_few_axes, no_picture, left_out, wrote, stopped, paused, no_memory, variance_zero, negative_value, empty_row,
    empty_column, negative_eigenvalue, total_not_finite, variance_not_finite, rowsums_not_finite, no_axes,
    no_species, more_variables_than_sites, analysis_needs_x, and_report, tests_need_x, tests_no_constraints,
    tests_no_residual, tests_singular, tests_interrupted, test_overall, test_first, test_axis;
}
