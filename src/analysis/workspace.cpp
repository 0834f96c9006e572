// One zero-filled block holds the whole workspace; the pages of the matrices that a
// run never touches are never made resident.
#include "analysis/workspace.h"

#include <cstdlib>
#include <cstdio>

#include "textio/channels.h"

void workspace_allocate(workspace& w) {
  constexpr std::size_t square = static_cast<std::size_t>(mdim) * mdim;
  constexpr int matrices = 11;
  constexpr int vectors = 15;
  const std::size_t doubles = matrices * square + vectors * static_cast<std::size_t>(mdim);
  double* block = static_cast<double*>(std::calloc(doubles, sizeof(double)));
  int* order = static_cast<int*>(std::calloc(static_cast<std::size_t>(mdim), sizeof(int)));
  if (!block || !order) {
    std::fputs("canordo: not enough memory for the workspace\n", stderr);
    std::exit(status_stopped);
  }
  double** mats[matrices] = {&w.y, &w.x, &w.qbar, &w.yhat, &w.yres, &w.f,
                             &w.inverse, &w.u, &w.uhat, &w.ul, &w.z};
  for (int k = 0; k < matrices; ++k) *mats[k] = block + k * square;
  double* v = block + matrices * square;
  double** vecs[vectors] = {&w.rowsum, &w.rowweight, &w.sqrtrowweight, &w.invsqrtrowweight,
                            &w.colweight, &w.sqrtcolweight, &w.invsqrtcolweight, &w.colsum,
                            &w.colsumsq, &w.colmean, &w.colsd, &w.eigval, &w.sqrtval,
                            &w.offdiag, &w.work};
  for (int k = 0; k < vectors; ++k) *vecs[k] = v + k * static_cast<std::size_t>(mdim);
  w.order = order;
  w.total = w.grandtotal = w.eigsum = 0;
  w.kind = 0;
}
