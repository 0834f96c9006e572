// Running the built canordo-batch from a test, and reading its tables back.
#pragma once

#include <map>
#include <string>
#include <vector>

struct batch_result {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
  std::string dir;  // the scratch folder it ran in
};

// Runs canordo-batch with args (each one argument, no shell) in a fresh scratch folder
// named after tag, after writing files into it.
batch_result run_batch(const std::string& tag, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& files);

// A run that canordo-batch must refuse: its message (part of standard error) and status,
// with nothing on standard output and no file but the inputs left in the folder.
struct refusal_case {
  const char* what;
  std::vector<std::string> args;  // "--out out" is added when they have no --out
  std::map<std::string, std::string> files;
  int status;
  const char* message;
};
void expect_refusals(const std::string& tag, const std::vector<refusal_case>& cases);

// The build folder (where the programs are) and the source folder.
std::string build_folder();
std::string source_folder();

// A CSV table as read back from an output file: cells by row, the header first.
std::vector<std::vector<std::string>> csv_cells(const std::string& text);

// A tests.csv without its last column (each test's seconds, which vary from run to run).
std::string without_seconds(const std::string& tests_csv);
// A summary.json without the seconds of its tests (the line of each, and the comma that
// ended the line before it when it was the last of its test).
std::string summary_without_seconds(const std::string& summary_json);

// The files in a folder, sorted; empty when it does not exist.
std::vector<std::string> folder_entries(const std::string& folder);

// A row of tests.csv for a term (by: "term" or "margin") against vegan's row of the same
// term (its name, df, inertia and F in fields 2, 3, 4 and 5) and of the model's residual
// (df and inertia in fields 3 and 4): the names and degrees of freedom equal, the inertias
// and F to 1e-10.
void expect_term_row(const std::vector<std::string>& row, const std::string& by,
                     const std::vector<std::string>& vegan, const std::vector<std::string>& residual);

// The rows of a vegan anova fixture (model, kind, term, df, inertia, F, p...) for one model
// and kind: each term's row in `rows`, the residual's in `residual`.
void vegan_anova_rows(const std::vector<std::vector<std::string>>& fixture, const std::string& model,
                      const std::string& kind, std::vector<std::vector<std::string>>& rows,
                      std::vector<std::string>& residual);
