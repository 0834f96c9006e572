// Helpers shared by the unit tests.
#pragma once

#include <string>

// A fresh scratch file path under the test build's tmp folder.
std::string scratch_path(const std::string& name);
// A path in the source tree, from its top (CANORDO_SOURCE_DIR when set, else the tree
// the tests were built from).
std::string source_path(const std::string& relative);
// The whole content of a file.
std::string read_file(const std::string& path);
// Writes text to a file, replacing it.
void write_file(const std::string& path, const std::string& text);
