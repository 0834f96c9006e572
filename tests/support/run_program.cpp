/*
 * Runs a built program through the shell in a scratch folder and reads numbers back from its
 * report. All exchange goes through files in that folder: the inputs and the answers are written
 * before the run, and the screen, the error text and the report are read after it. The program
 * itself is looked up in the build folder.
 */
#include "support/run_program.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "support/test_support.h"

namespace {

// The build folder: from ctest's environment, else two levels above this test
// program (it lives in <build>/tests/).
std::string build_dir() {
  if (const char* dir = std::getenv("CANORDO_BUILD_DIR")) return dir;
  char self[4096];
  // readlink adds no terminating zero, so the string below is built from the length it returns.
  ssize_t k = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (k <= 0) return ".";
  std::string path(self, static_cast<std::size_t>(k));
  // Each pass drops the last component: /b/tests/prog becomes /b/tests, then /b.
  for (int up = 0; up < 2; ++up) path = path.substr(0, path.rfind('/'));
  return path;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

}  // namespace

run_result run_program(const std::string& tag, const std::string& answers,
                       const std::map<std::string, std::string>& files,
                       const std::string& report_name, const std::string& program,
                       bool fresh, const std::string& args) {
  run_result r;
  r.dir = scratch_path("run_" + tag);
  // The wipe must come before the files are written, or it would take them along.
  if (fresh) std::system(("rm -rf '" + r.dir + "' && mkdir -p '" + r.dir + "'").c_str());
  for (const auto& [name, content] : files) write_file(r.dir + "/" + name, content);
  write_file(r.dir + "/stdin", answers);
  // setsid takes the program away from the controlling terminal, and -w makes it wait and pass the
  // exit status on. The shell applies redirections from left to right, so those after args win
  // over one in args for the same descriptor.
  std::string cmd = "cd '" + r.dir + "' && timeout -s KILL 60 setsid -w '" + build_dir() + "/" + program +
                    "' " + args + " < stdin > stdout 2> stderr";
  int st = std::system(cmd.c_str());
  // The status stays -1 when the shell did not exit normally.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.screen = read_file(r.dir + "/stdout");
  r.err = read_file(r.dir + "/stderr");
  if (!report_name.empty()) r.report = read_file(r.dir + "/" + report_name);
  return r;
}

std::string program_path(const std::string& program) { return build_dir() + "/" + program; }

std::map<std::string, std::string> files_in(const std::string& dir) {
  std::map<std::string, std::string> files;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") files[name] = read_file(dir + "/" + name);
    }
    ::closedir(d);
  }
  return files;
}

std::vector<std::vector<double>> matrix_after(const std::string& report, const std::string& heading,
                                              int rows, int cols, int occurrence) {
  std::vector<std::string> lines = lines_of(report);
  std::size_t k = 0;
  int seen = 0;
  for (; k < lines.size(); ++k)
    if (lines[k] == heading && ++seen == occurrence) break;
  // The search ran off the end, so there are fewer than occurrence such lines.
  if (k == lines.size()) throw std::runtime_error("heading not found: " + heading);
  ++k;
  if (k < lines.size() && lines[k].empty()) ++k;
  std::vector<std::vector<double>> m(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    // Each matrix row starts on a new line and takes lines until it has cols values: with cols =
    // 12, a line of 101 characters gives ten and the next, of 21, gives two.
    while (static_cast<int>(m[i].size()) < cols) {
      if (k >= lines.size()) throw std::runtime_error("matrix ends early after: " + heading);
      const std::string& line = lines[k++];
      // Fields of ten characters after the leading blank.
      for (std::size_t pos = 1; pos + 10 <= line.size(); pos += 10)
        m[i].push_back(std::strtod(line.substr(pos, 10).c_str(), nullptr));
    }
  }
  return m;
}
