// The messages of the faults that the analysis returns, in the report's language.
#pragma once

#include <string>

#include "analysis/fault.h"

struct fault_message {
  std::string lines;       // complete lines; empty for a fault the console never meets
  bool on_screen = false;  // a negative eigenvalue is told on the screen, the rest in the report
};

// The message of f.
fault_message fault_text(int lang, const fault& f);
