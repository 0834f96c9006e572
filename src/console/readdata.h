// readdata: asks for the data file, reads the counts n, p, m, echoes them to the
// report, checks them against the capacity, and reads Y (n x p) into y and X
// (n x m) into x, one object record after the other. Ends the run on bad data.
#pragma once

void readdata(int& n, int& p, int& m, const int& mdim, double* y, double* x, const int& lang,
              const int& iout);
