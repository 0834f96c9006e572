// The object names of the tables: each given once, and the rows of X matched to those
// of Y by name (Y's order is the order of the analysis).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/csv.h"

enum class name_fault_kind {
  none,
  duplicate,   // a name given twice in one table: lines `line` and `other_line`
  missing_in_x,  // a name of Y that X lacks (line of Y)
  missing_in_y,  // a name of X that Y lacks (line of X)
  duplicate_column,   // a column name given twice: columns `column` and `other_column` of line `line`
  empty_column_name,  // a column without a name: column `column` of line `line`
};

struct name_fault {
  name_fault_kind kind = name_fault_kind::none;
  std::string name;
  std::int64_t line = 0;
  std::int64_t other_line = 0;
  std::int64_t column = 0, other_column = 0;  // 1-based fields of the header (1 is the names)
};

// Finds the first name given twice in rows; false when every name is there once.
bool find_duplicate(const csv_table& table, name_fault& fault);

// Finds the first column name given twice, or empty; false when every column has a
// name of its own (R's read.csv would rename or refuse them, and the output tables
// would not read back).
bool find_bad_column_name(const csv_table& table, name_fault& fault);

// order[i] is the row of x that carries the name of row i of y. Both tables must be
// free of duplicates. Returns false with fault set when a name is in one table only
// (the first such row of y, else of x).
bool match_rows(const csv_table& y, const csv_table& x, std::vector<int>& order, name_fault& fault);
