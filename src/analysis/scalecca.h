#pragma once

#include "analysis/settings.h"

// scalecca: species and site scores of a CCA or CA axis set.
// Each matrix has its own leading dimension: qbar and a (n x p, in), u (p x naxes, in),
// and the outputs below.
//   ul [out]       p x naxes: U Lambda^(-1/2)
//   uhat [out]     n x naxes: qbar U Lambda^(-1/2), in both kinds
//   species [out]  p x naxes: V = D_c^(-1/2) U (scaling 1), F-hat = V Lambda^(1/2) (scaling 2)
//   sites [out]    n x naxes, kind 1 only: F = D_r^(-1/2) qbar U (scaling 1),
//                  V-hat = D_r^(-1/2) uhat (scaling 2)
//   z [out]        n x naxes: D_r^(-1/2) A U (scaling 1), times Lambda^(-1/2) (scaling 2)
void scalecca(const int& n, const int& p, scaling_type scaling, axis_kind kind, const int& naxes,
              const double* qbar, const int& ldqbar, const double* a, const int& lda,
              const double* invsqrtrowweight, const double* invsqrtcolweight,
              const double* sqrtval, const double* u, const int& ldu, double* uhat,
              const int& lduhat, double* ul, const int& ldul, double* species,
              const int& ldspecies, double* sites, const int& ldsites, double* z,
              const int& ldz);
