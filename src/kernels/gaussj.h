// gaussj: replaces the n x n matrix a (leading dimension ld) by its inverse, by Gauss-Jordan elimination with full pivoting.
// Pauses on a (nearly) singular pivot; stops the run when n <= 0.
#pragma once

void gaussj(double* a, const int& n, const int& ld);

// Like gaussj, but a pivot of magnitude at most the threshold does not pause: returns false at once
//  and sets unpivoted[k-1] = 1 for every column k not pivoted before that step (the step's own
//  pivot column included), 0 for the others. a is then left part-way. Returns true when the
//  inverse was completed (exactly the bits gaussj gives).
bool gaussj_try(double* a, const int& n, const int& ld, int* unpivoted);

// The plain elimination, row by row: the reference for the column-wise one.
namespace plain {
void gaussj(double* a, const int& n, const int& ld);
bool gaussj_try(double* a, const int& n, const int& ld, int* unpivoted);
}
