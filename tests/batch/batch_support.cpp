/*
 * Starts the program through the shell in a scratch folder and turns what it leaves behind into
 * values a test can compare. run_batch does the running: it empties the folder, writes the inputs,
 * and hands back the exit status, both output streams and the folder's path. expect_refusals
 * builds on it and checks the folder with folder_entries. The text functions take file contents
 * already read: they split a CSV into cells or drop timings before two outputs are compared. The
 * folder is emptied when a run starts, not when it ends, so its files stay there for the caller to
 * read.
 */
#include "batch/batch_support.h"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "input/csv.h"
#include "support/test_support.h"

namespace {

// Inside single quotes the shell gives no character a meaning but the quote itself, so each quote
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

}  // namespace

std::string build_folder() {
  const char* dir = std::getenv("CANORDO_BUILD_DIR");
  return dir ? dir : ".";
}

std::string source_folder() {
  const char* root = std::getenv("CANORDO_SOURCE_DIR");
  // The environment variable, when set, wins over the value compiled in; a variable set to nothing
  // still counts as set.
  return root ? root : CANORDO_SOURCE_DIR;
}

batch_result run_batch(const std::string& tag, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& files) {
  batch_result r;
  r.dir = scratch_path("batch_" + tag);
  std::system(("rm -rf " + shell_quoted(r.dir) + " && mkdir -p " + shell_quoted(r.dir)).c_str());
  for (const auto& [name, content] : files) write_file(r.dir + "/" + name, content);
  std::string cmd = "cd " + shell_quoted(r.dir) + " && timeout -s KILL 60 " + shell_quoted(build_folder() + "/canordo-batch");
  for (const std::string& a : args) cmd += " " + shell_quoted(a);
  // The empty standard input gives a program that reads from it an end of file at once, instead of
  // a wait until the time limit.
  cmd += " > .stdout 2> .stderr < /dev/null";
  int st = std::system(cmd.c_str());
  // This is the exit code of the shell, which passes on that of its last command; -1 means the
  // shell itself did not exit normally.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  // Both streams are read into the result before their files are deleted, so that a listing of the
  // folder shows only the inputs and what the program wrote.
  r.out = read_file(r.dir + "/.stdout");
  r.err = read_file(r.dir + "/.stderr");
  ::unlink((r.dir + "/.stdout").c_str());
  ::unlink((r.dir + "/.stderr").c_str());
  return r;
}

// A row is added only when its line end is met, so the text has to end with one for its last row
// to count. Line ends and commas inside quotes stay in the cell.
std::vector<std::vector<std::string>> csv_cells(const std::string& text) {
  // Values are read as text: split on commas outside quotes, line by line.
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted_field = false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    char c = text[k];
    if (quoted_field) {
      // A doubled quote stands for one: the second is skipped here, or it would be taken for the
      // end of the field.
      if (c == '"' && k + 1 < text.size() && text[k + 1] == '"') cell += '"', ++k;
      else if (c == '"') quoted_field = false;
      else cell += c;
    } else if (c == '"') {
      quoted_field = true;
    } else if (c == ',') {
      row.push_back(cell), cell.clear();
    } else if (c == '\n') {
      row.push_back(cell), cell.clear();
      rows.push_back(row), row.clear();
    } else {
      cell += c;
    }
  }
  return rows;
}

std::vector<std::string> folder_entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  // readdir gives no fixed order; sorting lets callers compare the list with a fixed one.
  std::sort(names.begin(), names.end());
  return names;
}

std::string without_seconds(const std::string& tests_csv) {
  std::string out;
  std::size_t at = 0;
  while (at < tests_csv.size()) {
    std::size_t end = tests_csv.find('\n', at);
    if (end == std::string::npos) end = tests_csv.size();
    const std::string line = tests_csv.substr(at, end - at);
    // Cuts at the last comma: "a,b,0.5" becomes "a,b". Without a comma rfind gives npos, the
    // largest size, and min keeps the whole line.
    out += line.substr(0, std::min(line.size(), line.rfind(','))) + "\n";
    at = end + 1;
  }
  return out;
}

std::string summary_without_seconds(const std::string& summary_json) {
  // Each member on a line of its own: the seconds' line goes, and when it was the last of
  // its test, the comma that ended the line before it.
  std::string out;
  std::size_t at = 0;
  while (at < summary_json.size()) {
    std::size_t end = summary_json.find('\n', at);
    if (end == std::string::npos) end = summary_json.size();
    const std::string line = summary_json.substr(at, end - at);
    if (line.find("\"seconds\": ") != std::string::npos) {
      // The text so far ends with a comma and a line end, so the comma is the last character but
      // one. A seconds line that ends with a comma has a member after it, and the comma before it
      // must stay.
      if (line.back() != ',' && out.size() >= 2 && out[out.size() - 2] == ',') out.erase(out.size() - 2, 1);
    } else {
      out += line + (end < summary_json.size() ? "\n" : "");
    }
    at = end + 1;
  }
  return out;
}

void expect_refusals(const std::string& tag, const std::vector<refusal_case>& cases) {
  for (const refusal_case& c : cases) {
    std::vector<std::string> args = c.args;
    if (std::find(args.begin(), args.end(), "--out") == args.end()) args.insert(args.end(), {"--out", "out"});
    const batch_result r = run_batch(tag, args, c.files);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.what;
    // Nothing but the inputs in the folder: no output folder, no temporary file.
    std::vector<std::string> inputs;
    for (const auto& f : c.files) inputs.push_back(f.first);
    // The map's keys come in the same sorted order as the folder's entries, so the two lists
    // compare directly.
    EXPECT_EQ(folder_entries(r.dir), inputs) << c.what;
  }
}

void expect_term_row(const std::vector<std::string>& row, const std::string& by,
                     const std::vector<std::string>& vegan, const std::vector<std::string>& residual) {
  auto number = [](const std::string& t) { return std::strtod(t.c_str(), nullptr); };
  // Leaves the function when the row is short, before row[11] is read.
  ASSERT_GE(row.size(), 12u);
  EXPECT_EQ(row[0], by);
  EXPECT_EQ(row[11], vegan[2]);
  EXPECT_EQ(row[2], vegan[3]);
  EXPECT_EQ(row[3], residual[3]);
  // The tolerance is relative to vegan's value: 1e-8 for an inertia of 100, and exact equality for
  // 0.
  EXPECT_NEAR(number(row[4]), number(vegan[4]), 1e-10 * number(vegan[4]));
  EXPECT_NEAR(number(row[5]), number(residual[4]), 1e-10 * number(residual[4]));
  EXPECT_NEAR(number(row[6]), number(vegan[5]), 1e-10 * number(vegan[5]));
}

void vegan_anova_rows(const std::vector<std::vector<std::string>>& fixture, const std::string& model,
                      const std::string& kind, std::vector<std::vector<std::string>>& rows,
                      std::vector<std::string>& residual) {
  // Starts after the header. Matching terms are appended to what rows already holds, while
  // residual is replaced, or left as it was when nothing matches.
  for (std::size_t i = 1; i < fixture.size(); ++i)
    if (fixture[i][0] == model && fixture[i][1] == kind)
      (fixture[i][2] == "Residual" ? residual : rows.emplace_back()) = fixture[i];
}
