// The messages of canordo-batch, each in French and English, with numbered places
// {1}, {2}, ... filled by say(). Plain ASCII like the console program's texts.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "analysis/ordinate.h"
#include "input/csv.h"
#include "input/names.h"
#include "analysis/transform.h"
#include "input/datafile.h"
#include "input/model.h"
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

// The reason the explanatory table could not be coded (file: the --x table).
std::string model_message(const model_fault& fault, const std::string& file, int lang);

// The reason --transform refused Y, with the names of the site and species.
std::string transform_message(const transform_fault& fault, const std::string& name,
                              const std::vector<std::string>& sites, const std::vector<std::string>& species,
                              int lang);

namespace msg {
extern const bilingual folder_in_use, cannot_lock, target_is_input, same_target, report_is_output, report_is_lock,
    and_removed, not_regular, cannot_create, partly_replaced, stdout_failed, fewer_threads, negative_variables,
    variance_underflow, values_underflow;
extern const bilingual cannot_read, exists, cannot_make_folder, cannot_write, too_few_sites,
    too_few_axes, no_picture, empty_picture, left_out, wrote, stopped, paused, no_memory, variance_zero, negative_value, empty_row, empty_species_left_out,
    empty_column, negative_eigenvalue, total_not_finite, variance_not_finite, rowsums_not_finite, no_axes,
    no_species, more_variables_than_sites, analysis_needs_x, and_report, tests_need_x, all_conditions, tests_no_constraints,
    tests_no_residual, tests_singular, tests_no_convergence, tests_no_memory, tests_interrupted, test_overall, test_first,
    test_axis, test_term, test_margin, margin_without_df, unknown_condition, conditions_left_out, aliased, quoted_numbers, factors_read, one_level, levels_dropped, sites_omitted, site_omitted, column_all_missing, transformed, r_squared,
    r_squared_cca, file_too_large, not_text, stream_too_large, standard_input;
}
