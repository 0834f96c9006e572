/*
 * Builds the paths and moves whole files for the tests; the environment variables win over the
 * built-in folders.
 */
#include "support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

std::string scratch_path(const std::string& name) {
  const char* dir = std::getenv("CANORDO_BUILD_DIR");
  std::string base = dir ? std::string(dir) + "/tests/tmp" : "/tmp/canordo_tests";
  ::mkdir(base.c_str(), 0777);
  return base + "/" + name;
}

std::string source_path(const std::string& relative) {
  const char* dir = std::getenv("CANORDO_SOURCE_DIR");
  return std::string(dir ? dir : CANORDO_SOURCE_DIR) + "/" + relative;
}

// A file that cannot be opened reads as an empty string, without an error. Binary mode keeps line
// ends as they are for exact comparisons.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}
