// Running the built program from a unit test, and reading numbers back from its report.
#pragma once

#include <map>
#include <string>
#include <vector>

struct run_result {
  int status = -1;
  std::string screen;  // standard output
  std::string err;     // standard error
  std::string report;  // content of the report file, when one was named
  std::string dir;     // the scratch folder the run used
};

// Runs program ("canordo" or "canordo-small") in a fresh scratch folder named after
// tag, with the given answers on standard input and no controlling terminal; files
// maps file names to contents written into the folder first. report_name, when not
// empty, is read back into run_result::report. With fresh false the folder of an
// earlier run of the same tag is kept as it is. A run that hangs is killed after
// a minute (status 137). args are added to the command line as they are written (a
// shell's words, redirections included).
run_result run_program(const std::string& tag, const std::string& answers,
                       const std::map<std::string, std::string>& files,
                       const std::string& report_name = "",
                       const std::string& program = "canordo", bool fresh = true,
                       const std::string& args = "");
// The path of a built program.
std::string program_path(const std::string& program);
// The files of a folder and their contents, by name.
std::map<std::string, std::string> files_in(const std::string& dir);

// The values of the rows x cols matrix printed after the given heading line (the
// occurrence-th such line, from 1); an empty line right after the heading is skipped.
// Each matrix row may run over several lines of up to ten values. Returns
// values[i][j], 0-based.
std::vector<std::vector<double>> matrix_after(const std::string& report, const std::string& heading,
                                              int rows, int cols, int occurrence = 1);
