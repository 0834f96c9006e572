/*
 * Checks the row and column names of a table and pairs the rows of two tables by name. Each search
 * puts names in a hash map with the index where they first occur, stops at the first fault it
 * meets and fills only the fault fields that its kind uses. The duplicate search has to pass on
 * both tables before match_rows, which keeps one row per name.
 */
#include "input/names.h"

#include <unordered_map>

bool find_duplicate(const csv_table& table, name_fault& fault) {
  std::unordered_map<std::string, int> seen;
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    // A repeated name leaves the stored index alone, so rows a, b, a report the lines of rows 0
    // and 2.
    auto [at, fresh] = seen.emplace(table.rows[i], static_cast<int>(i));
    if (!fresh) {
      fault.kind = name_fault_kind::duplicate;
      fault.name = table.rows[i];
      fault.line = table.lines[at->second];
      fault.other_line = table.lines[i];
      return true;
    }
  }
  return false;
}

bool find_bad_column_name(const csv_table& table, name_fault& fault) {
  std::unordered_map<std::string, std::size_t> seen;
  for (std::size_t j = 0; j < table.columns.size(); ++j) {
    const std::string& name = table.columns[j];
    if (name.empty()) {
      fault.kind = name_fault_kind::empty_column_name;
      fault.line = table.header_line;
      // Field 1 holds the row names, so column index 0 is field 2.
      fault.column = static_cast<std::int64_t>(j) + 2;
      return true;
    }
    auto [at, fresh] = seen.emplace(name, j);
    if (!fresh) {
      fault.kind = name_fault_kind::duplicate_column;
      fault.name = name;
      fault.line = fault.other_line = table.header_line;
      fault.column = static_cast<std::int64_t>(at->second) + 2;
      fault.other_column = static_cast<std::int64_t>(j) + 2;
      return true;
    }
  }
  return false;
}

bool match_rows(const csv_table& y, const csv_table& x, std::vector<int>& order, name_fault& fault) {
  std::unordered_map<std::string, int> in_x;
  for (std::size_t k = 0; k < x.rows.size(); ++k) in_x.emplace(x.rows[k], static_cast<int>(k));
  order.assign(y.rows.size(), -1);
  std::vector<bool> used(x.rows.size(), false);
  for (std::size_t i = 0; i < y.rows.size(); ++i) {
    auto at = in_x.find(y.rows[i]);
    if (at == in_x.end()) {
      fault.kind = name_fault_kind::missing_in_x;
      fault.name = y.rows[i];
      fault.line = y.lines[i];
      return false;
    }
    order[i] = at->second;
    used[at->second] = true;
  }
  // Every name of y has its row by now; a row of x still unused is a name y lacks.
  for (std::size_t k = 0; k < x.rows.size(); ++k)
    if (!used[k]) {
      fault.kind = name_fault_kind::missing_in_y;
      fault.name = x.rows[k];
      fault.line = x.lines[k];
      return false;
    }
  return true;
}
