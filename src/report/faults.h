// The messages of the faults that the analysis returns, in the report's language, and
// the end of the run that follows them.
#pragma once

#include "analysis/fault.h"

// Writes the message of f (the data faults to the report channel iout, a negative
// eigenvalue to the screen) and stops the run with status 3.
[[noreturn]] void stop_on_fault(int iout, int lang, const fault& f);
