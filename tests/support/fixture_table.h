// The CSV tables of the reference fixtures (tests/fixtures/vegan), as write.csv writes
// them: a header row, then one row a site with its quoted name first.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

// The cells of one CSV line; quotes are dropped, a comma inside quotes is kept.
inline std::vector<std::string> split_csv(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    else if (c == ',' && !quoted) cells.push_back(cell), cell.clear();
    else if (c != '\r') cell += c;
  }
  cells.push_back(cell);
  return cells;
}

// A table of n sites by cols variables, column by column (leading dimension n), with the
// variables' names from the header.
struct fixture_table {
  int n = 0, cols = 0;
  std::vector<std::string> header;
  std::vector<double> v;
};

inline std::string fixture_path(const std::string& name) {
  return source_path("tests/fixtures/vegan/" + name);
}

inline fixture_table read_fixture(const std::string& name) {
  std::istringstream in(read_file(fixture_path(name)));
  std::string line;
  std::getline(in, line);
  fixture_table t;
  const std::vector<std::string> head = split_csv(line);
  t.header.assign(head.begin() + 1, head.end());
  t.cols = static_cast<int>(t.header.size());
  std::vector<std::vector<double>> rows;
  while (std::getline(in, line)) {
    const auto cells = split_csv(line);
    std::vector<double> row;
    for (std::size_t j = 1; j < cells.size(); ++j) row.push_back(std::strtod(cells[j].c_str(), nullptr));
    rows.push_back(row);
  }
  t.n = static_cast<int>(rows.size());
  t.v.resize(static_cast<std::size_t>(t.n) * t.cols);
  for (int i = 0; i < t.n; ++i)
    for (int j = 0; j < t.cols; ++j) t.v[i + static_cast<std::size_t>(j) * t.n] = rows[i][j];
  return t;
}
