// gaussj: replaces the n x n matrix a (leading dimension ld) by its inverse, by Gauss-Jordan elimination with full pivoting.
// Pauses on a (nearly) singular pivot; stops the run when n <= 0.
#pragma once

void gaussj(double* a, const int& n, const int& ld);

// The plain elimination, row by row: the reference for the column-wise one.
namespace plain {
void gaussj(double* a, const int& n, const int& ld);
}
