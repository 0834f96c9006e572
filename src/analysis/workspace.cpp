// One zero-filled block holds the whole workspace; the pages of the matrices that a
// run never touches are never made resident.
#include "analysis/workspace.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#if defined(__SANITIZE_ADDRESS__)
#define CANORDO_OWN_MATRICES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CANORDO_OWN_MATRICES 1
#endif
#endif

namespace {

constexpr int matrices = 11;
constexpr int vectors = 19;
static_assert(sizeof(workspace::own) / sizeof(double*) == matrices, "one own pointer a matrix");

// Points the matrices of w, in the order of `mats`, at consecutive parts of one block
// with the sizes given (in doubles), then the vectors at parts of lead doubles each.
bool set_out(workspace& w, const std::size_t* sizes, std::size_t lead) {
  std::size_t doubles = vectors * lead;
  for (int k = 0; k < matrices; ++k) doubles += sizes[k];
  double* block = static_cast<double*>(std::calloc(doubles, sizeof(double)));
  int* ints = static_cast<int*>(std::calloc(2 * lead, sizeof(int)));
  if (!block || !ints) {
    std::free(block);
    std::free(ints);
    return false;
  }
  const int ld = w.ld;
  w = workspace{};
  w.ld = ld;
  double** mats[matrices] = {&w.y, &w.x, &w.qbar, &w.yhat, &w.yres, &w.f,
                             &w.inverse, &w.u, &w.uhat, &w.ul, &w.z};
  double* next = block;
  for (int k = 0; k < matrices; ++k) {
    *mats[k] = next;
    next += sizes[k];
  }
  double** vecs[vectors] = {&w.rowsum,   &w.rowweight, &w.sqrtrowweight, &w.invsqrtrowweight,
                            &w.colweight, &w.sqrtcolweight, &w.invsqrtcolweight, &w.colsum,
                            &w.colsumsq, &w.colmean,  &w.colsd,   &w.eigval,
                            &w.sqrtval,  &w.offdiag,  &w.work,    &w.sumsq,
                            &w.lengths,  &w.fvariances, &w.zvariances};
  for (int k = 0; k < vectors; ++k) *vecs[k] = next + k * lead;
  w.order = ints;
  w.unpivoted = ints + lead;
  w.storage = block;
  return true;
}

}  // namespace

bool workspace_allocate(workspace& w, int ld) {
  const std::size_t lead = static_cast<std::size_t>(ld);
  std::size_t sizes[matrices];
  for (std::size_t& s : sizes) s = lead * lead;
  w = workspace{};
  w.ld = ld;
  return set_out(w, sizes, lead);
}

bool workspace_allocate_shaped(workspace& w, int n, int p, int m, eigen_route route, double* qbar) {
  if (n < 1 || p < 1 || m < 0) return false;
  const std::size_t N = n, P = p, M = m;
  const std::size_t low = std::min(N, P), high = std::max(N, P);
  const std::size_t np = N * P;
  // Sizes beyond any memory are refused before their sum could wrap around.
  const std::size_t limit = std::numeric_limits<std::size_t>::max() / sizeof(double) / 64;
  if (np > limit || N * M > limit || std::max(N, M) * std::max(P, M) > limit) return false;
  const std::size_t sizes[matrices] = {
      0,                                          // y: in z
      N * M,                                      // x
      qbar ? 0 : np,                              // qbar
      N * std::max(M, P),                         // yhat
      np,                                         // yres
      std::max(M * N, high * low),                // f
      std::max(M * M, N * low),                   // inverse
      (route == eigen_route::householder_ql ? P : high) * low,  // u
      N * low,                                    // uhat
      P * low,                                    // ul
      std::max({N * M, M * P, np}),               // z
  };
  w = workspace{};
  w.ld = 0;
#if CANORDO_OWN_MATRICES
  const std::size_t in_block[matrices] = {};
  if (!set_out(w, in_block, std::max({N, P, M}))) return false;
  double** mats[matrices] = {&w.y, &w.x, &w.qbar, &w.yhat, &w.yres, &w.f,
                             &w.inverse, &w.u, &w.uhat, &w.ul, &w.z};
  for (int k = 0; k < matrices; ++k) {
    *mats[k] = nullptr;
    if (sizes[k] == 0) continue;
    w.own[k] = static_cast<double*>(std::calloc(sizes[k], sizeof(double)));
    if (!w.own[k]) {
      workspace_free(w);
      return false;
    }
    *mats[k] = w.own[k];
  }
#else
  if (!set_out(w, sizes, std::max({N, P, M}))) return false;
#endif
  w.y = w.z;
  if (qbar) w.qbar = qbar;
  return true;
}

void workspace_free(workspace& w) {
  for (double* a : w.own) std::free(a);
  std::free(w.storage);
  std::free(w.order);
  w = workspace{};
}
