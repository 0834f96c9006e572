// Reference timings only: LAPACK's symmetric eigensolver (dsyev, eigenvectors wanted)
// and singular value decomposition (dgesvd, U over A and all of V') from OpenBLAS, on
// one thread, on the same matrices as the kernel benchmarks. This executable is the
// only one linked to OpenBLAS; the programs never are.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_inputs.h"

extern "C" {
void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda,
            double* w, double* work, const int* lwork, int* info);
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
             const int* lda, double* s, double* u, const int* ldu, double* vt, const int* ldvt,
             double* work, const int* lwork, int* info);
void openblas_set_num_threads(int n);
}

namespace {

using bench_inputs::ld;
using bench_inputs::matrix;

void bm_dsyev(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const matrix x = bench_inputs::cross_product(n, 31);
  matrix a = x;
  std::vector<double> w(ld);
  int info = 0, lwork = -1;
  double query = 0.0;
  dsyev_("V", "L", &n, a.a.data(), &ld, w.data(), &query, &lwork, &info);
  lwork = static_cast<int>(query);
  std::vector<double> work(lwork);
  for (auto _ : state) {
    state.PauseTiming();
    a = x;
    state.ResumeTiming();
    dsyev_("V", "L", &n, a.a.data(), &ld, w.data(), work.data(), &lwork, &info);
    benchmark::ClobberMemory();
  }
  if (info != 0) state.SkipWithError("dsyev failed");
}

// jobu = O puts the n columns of U over A, as svdcmp does; jobvt = A gives all of V'.
void bm_dgesvd(benchmark::State& state, bool tall) {
  const int n = static_cast<int>(state.range(0));
  const int m = tall ? ld : n;
  const matrix x = bench_inputs::centred_counts(m, n, 41);
  matrix a = x, vt(n, n);
  std::vector<double> s(ld);
  double unused = 0.0;
  const int one = 1;
  int info = 0, lwork = -1;
  double query = 0.0;
  dgesvd_("O", "A", &m, &n, a.a.data(), &ld, s.data(), &unused, &one, vt.a.data(), &ld, &query,
          &lwork, &info);
  lwork = static_cast<int>(query);
  std::vector<double> work(lwork);
  for (auto _ : state) {
    state.PauseTiming();
    a = x;
    state.ResumeTiming();
    dgesvd_("O", "A", &m, &n, a.a.data(), &ld, s.data(), &unused, &one, vt.a.data(), &ld,
            work.data(), &lwork, &info);
    benchmark::ClobberMemory();
  }
  if (info != 0) state.SkipWithError("dgesvd failed");
}

void orders(benchmark::internal::Benchmark* b) {
  b->Arg(100)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

}  // namespace

BENCHMARK(bm_dsyev)->Apply(orders);
BENCHMARK_CAPTURE(bm_dgesvd, square, false)->Apply(orders);
BENCHMARK_CAPTURE(bm_dgesvd, tall, true)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

int main(int argc, char** argv) {
  openblas_set_num_threads(1);  // and OPENBLAS_NUM_THREADS=1 in the environment
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
