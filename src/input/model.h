// The model matrix of the explanatory table, as R's model.matrix builds it by default:
// number columns as they are, and each factor as treatment contrasts (its levels in
// byte order, the first the reference, one 0/1 column for each other level, named
// after the column and the level: Management + HF = ManagementHF).
#pragma once

#include <string>
#include <vector>

#include "input/csv.h"

// A column is a factor when one of its values (NA aside) is no number, or when all
// of them are numbers in double quotes in a file that quotes text: one with a quoted
// value that is no number, or with an unquoted number (R's write.csv quotes factors
// and strings, never numbers). The names given here override that.
struct model_spec {
  std::vector<std::string> factors;   // read as factors whatever their values
  std::vector<std::string> numerics;  // read as numbers
};

struct model_factor {
  std::string name;                  // the column of the table
  std::vector<std::string> levels;   // levels with a site, in byte order; the first is the reference
  std::vector<int> level;            // per site of the analysis, its level (index into levels)
  std::vector<std::string> dropped;  // levels of the table that no site of the analysis has
  int first_dummy = -1;              // first coded column of its dummies; -1 when it has one level
};

struct coded_model {
  int n = 0;
  // Coded columns in the table's order: numbers as they are, a factor's dummies in its
  // place, and a single-level factor as a column of zeros under its own name.
  std::vector<std::string> names;
  std::vector<double> x;           // n x names.size(), column by column
  std::vector<model_factor> factors;   // every factor, in the table's order
  std::vector<std::string> one_level;  // factors left out with a single level
  // Columns read as numbers although every value is quoted, in a file that shows no
  // other sign of quoting text: R's write.csv writes a factor of number codes so when
  // the table holds no other text, and so do programs that quote every field.
  std::vector<std::string> quoted_numbers;
};

enum class model_fault_kind {
  none,
  unknown_column,  // a name of --factor or --numeric that is no column: `name`
  both_kinds,      // a name given to both --factor and --numeric: `name`
  cell,            // a missing value, or text in a column read as numbers: `cell`
  name_clash,      // a dummy named as another coded column: `name`
};

struct model_fault {
  model_fault_kind kind = model_fault_kind::none;
  std::string name;
  csv_fault cell;  // kind cell: a missing_value, not_a_number or not_finite fault
};

// Whether the value cell is missing (empty or NA, quoted or not).
bool missing_cell(const std::string& text);

// For each row i of y, whether it or the row order[i] of x (read with text_cells; x may
// have no columns) has a missing value: the sites that --na omit leaves out.
std::vector<bool> rows_with_missing(const csv_table& y, const csv_table& x, const std::vector<int>& order);

// True for every column of the table (read with text_cells) that is a factor. With
// quoted_numbers, also true there for the columns of quoted numbers read as numbers for
// want of a sign that the file quotes text (and not named in spec).
std::vector<bool> factor_columns(const csv_table& table, const model_spec& spec,
                                 std::vector<bool>* quoted_numbers = nullptr);

// Codes the table for the sites whose rows are rows[0], rows[1], ... (the analysis'
// order). Returns false with fault set on a missing value among those rows, a column
// of numbers with text, or a name of spec that is no column.
bool code_model(const csv_table& table, const std::vector<int>& rows, const model_spec& spec, coded_model& model,
                model_fault& fault);

// Moves the coded columns of the table's columns named in names (a number, or a factor
// with all its dummies) from model into z, both keeping the table's order (the factors'
// first dummies renumbered). Returns false with unknown set to the first name that is no
// column of the table.
bool split_model(coded_model& model, const std::vector<std::string>& names, coded_model& z, std::string& unknown);
