// One zero-filled block holds the whole workspace; the pages of the matrices that a
// run never touches are never made resident.
#include "analysis/workspace.h"

#include <cstdlib>

namespace {

constexpr int matrices = 11;
constexpr int vectors = 19;

}  // namespace

bool workspace_allocate(workspace& w, int ld) {
  const std::size_t lead = static_cast<std::size_t>(ld);
  const std::size_t square = lead * lead;
  const std::size_t doubles = matrices * square + vectors * lead;
  double* block = static_cast<double*>(std::calloc(doubles, sizeof(double)));
  int* ints = static_cast<int*>(std::calloc(2 * lead, sizeof(int)));
  if (!block || !ints) {
    std::free(block);
    std::free(ints);
    return false;
  }
  w = workspace{};
  w.ld = ld;
  double** mats[matrices] = {&w.y, &w.x, &w.qbar, &w.yhat, &w.yres, &w.f,
                             &w.inverse, &w.u, &w.uhat, &w.ul, &w.z};
  for (int k = 0; k < matrices; ++k) *mats[k] = block + k * square;
  double* v = block + matrices * square;
  double** vecs[vectors] = {&w.rowsum,   &w.rowweight, &w.sqrtrowweight, &w.invsqrtrowweight,
                            &w.colweight, &w.sqrtcolweight, &w.invsqrtcolweight, &w.colsum,
                            &w.colsumsq, &w.colmean,  &w.colsd,   &w.eigval,
                            &w.sqrtval,  &w.offdiag,  &w.work,    &w.sumsq,
                            &w.lengths,  &w.fvariances, &w.zvariances};
  for (int k = 0; k < vectors; ++k) *vecs[k] = v + k * lead;
  w.order = ints;
  w.unpivoted = ints + lead;
  return true;
}

void workspace_free(workspace& w) {
  std::free(w.y);
  std::free(w.order);
  w = workspace{};
}
