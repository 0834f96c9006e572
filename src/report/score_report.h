// The score reports of one analysis, written from the scaled results. Matrices of p rows
// (eigenvectors, species scores) have the leading dimension ldp, those of n rows (object
// and site scores, U-hat) ldn.
#pragma once

#include "analysis/settings.h"
#include "textio/sink.h"

// RDA / PCA: the scaling line, the eigenvectors with their sums of squares and lengths,
// then the object scores F (canonical) and Z, each with its variances.
void rda_score_report(line_sink& out, int lang, scaling_type scaling, axis_kind kind, int n, int p,
                      int naxes, int ldp, int ldn, const double* u, const double* f,
                      const double* z, const double* sumsq, const double* lengths,
                      const double* fvariances, const double* zvariances);

// CA / CCA: U and U-hat when the eigenvectors are printed, the scaling line, the species
// scores, the site scores (canonical) and the site scores that are linear combinations
// of X.
void cca_score_report(line_sink& out, int lang, scaling_type scaling, axis_kind kind,
                      bool eigenvectors, int n, int p, int naxes, int ldp, int ldn,
                      const double* u, const double* uhat, const double* species,
                      const double* sites, const double* z);
