// The stop on an explanatory variable of zero variance, shared by both preparations.
#pragma once

// Writes "Variance = 0 for variable X no. k" (or the French line) to the report and
// ends the run.
[[noreturn]] void zero_variance_stop(int k, int lang, int iout);
