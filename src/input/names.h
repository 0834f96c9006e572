// The object names of the tables: each given once, and the rows of X matched to those
// of Y by name (Y's order is the order of the analysis).
#pragma once

#include <string>
#include <vector>

#include "input/csv.h"

enum class name_fault_kind {
  none,
  duplicate,   // a name given twice in one table: lines `line` and `other_line`
  missing_in_x,  // a name of Y that X lacks (line of Y)
  missing_in_y,  // a name of X that Y lacks (line of X)
};

struct name_fault {
  name_fault_kind kind = name_fault_kind::none;
  std::string name;
  int line = 0;
  int other_line = 0;
};

// Finds the first name given twice in rows; false when every name is there once.
bool find_duplicate(const csv_table& table, name_fault& fault);

// order[i] is the row of x that carries the name of row i of y. Both tables must be
// free of duplicates. Returns false with fault set when a name is in one table only
// (the first such row of y, else of x).
bool match_rows(const csv_table& y, const csv_table& x, std::vector<int>& order, name_fault& fault);
