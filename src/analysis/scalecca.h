#pragma once

// scalecca: species and site scores of a CCA or CA axis set.
//   ul [out]       p x naxes: U Lambda^(-1/2)
//   uhat [out]     n x naxes: qbar U Lambda^(-1/2), in both kinds
//   species [out]  p x naxes: V = D_c^(-1/2) U (scaling 1), F-hat = V Lambda^(1/2) (scaling 2)
//   sites [out]    n x naxes, kind 1 only: F = D_r^(-1/2) qbar U (scaling 1),
//                  V-hat = D_r^(-1/2) uhat (scaling 2)
//   z [out]        n x naxes: D_r^(-1/2) A U (scaling 1), times Lambda^(-1/2) (scaling 2)
void scalecca(const int& n, const int& p, const int& ld, const int& scaling, const int& kind,
              const int& naxes, const double* qbar, const double* a,
              const double* invsqrtrowweight, const double* invsqrtcolweight,
              const double* sqrtval, const double* u, double* uhat, double* ul, double* species,
              double* sites, double* z);
