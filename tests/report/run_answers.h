// The answers of a whole dialogue, for the runs of the score tests.
#pragma once

#include <string>

namespace check {

struct options {
  int lang = 2;
  int method = 1;
  int eigmethod = 1;
  int compute = 3;  // asked only when the data have explanatory variables
  int printlevel = 0;
  int scaling = 1;
};

// The report goes to the file report.txt; the data come from data.txt.
inline std::string answers(const options& o, bool explanatory) {
  std::string s = std::to_string(o.lang) + "\n2\nreport.txt\ndata.txt\n" + std::to_string(o.method) + "\n" +
                  std::to_string(o.eigmethod) + "\n";
  if (explanatory) s += std::to_string(o.compute) + "\n";
  return s + std::to_string(o.printlevel) + "\n" + std::to_string(o.scaling) + "\n";
}

inline std::string describe(const options& o) {
  return "method " + std::to_string(o.method) + ", eigen method " + std::to_string(o.eigmethod) +
         ", compute " + std::to_string(o.compute) + ", print level " + std::to_string(o.printlevel) +
         ", scaling " + std::to_string(o.scaling) + ", language " + std::to_string(o.lang);
}

}  // namespace check
