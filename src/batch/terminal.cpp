/*
 * Sends warnings to standard error and other lines to standard output, each escaped by shown
 * first; fail prints nothing and only throws.
 */
#include "batch/terminal.h"

#include <cstdio>

#include "batch/messages.h"

int lang = 2;

void fail(int status, const std::string& message) { throw failure{status, message}; }

std::string shown(const std::string& text) {
  std::string out;
  // Unsigned, so that bytes from 0x80 up, as in UTF-8 letters, don't compare as negative and get
  // escaped.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void warn(const std::string& message) {
  // The newline is added after shown, which would turn it into \x0a.
  const std::string line = "canordo-batch: " + shown(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void say_out(const std::string& line) {
  const std::string text = shown(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void say_out(const batch_options& o, const std::string& line) {
  if (!o.quiet) say_out("canordo-batch: " + line);
}

std::string input_name(const std::string& path) { return path == "-" ? say(msg::standard_input, lang) : path; }
