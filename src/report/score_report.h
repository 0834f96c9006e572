// The score reports of one analysis, written from the scaled results. Matrices of p rows
// (eigenvectors, species scores) have the leading dimension ldp, those of n rows (object
// and site scores, U-hat) ldn.
#pragma once

// RDA / PCA: the scaling line, the eigenvectors with their sums of squares and lengths,
// then the object scores F (kind 1) and Z, each with its variances.
void rda_score_report(int iout, int lang, int scaling, int kind, int n, int p, int naxes,
                      int ldp, int ldn, const double* u, const double* f, const double* z,
                      const double* sumsq, const double* lengths, const double* fvariances,
                      const double* zvariances);

// CA / CCA: U and U-hat at print levels 3 and 4, the scaling line, the species scores,
// the site scores (kind 1) and the site scores that are linear combinations of X.
void cca_score_report(int iout, int lang, int scaling, int kind, int printlevel, int n, int p,
                      int naxes, int ldp, int ldn, const double* u, const double* uhat,
                      const double* species, const double* sites, const double* z);
