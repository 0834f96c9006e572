// The kernels at orders 100, 200 and 500 on seeded inputs of the program's shapes, each
// in its fast form (what the program calls) and in its plain form (the reference loops
// of a CANORDO_PLAIN_KERNELS build). The in-place kernels get a fresh copy of their
// input before every iteration, outside the timed region.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_inputs.h"
#include "kernels/gaussj.h"
#include "kernels/produit.h"
#include "kernels/svd.h"
#include "kernels/tridiag.h"

namespace {

using bench_inputs::ld;
using bench_inputs::matrix;

// The shapes of produit: the cross-product D'D of the eigenanalysis (its first factor is
// the transpose of the second), the wide conversion D'(V/sqrt(lambda)) and the scores
// D U, with D of order x order and U of order x order / 2 for the scores.
enum product_shape { cross, conversion, scores };

void bm_produit(benchmark::State& state, product_shape shape, bool plain_loops) {
  const int n = static_cast<int>(state.range(0));
  const matrix d = bench_inputs::centred_counts(n, n, 11);
  const matrix z = bench_inputs::transposed(d);
  const matrix u = bench_inputs::centred_counts(n, n, 12);
  matrix c(n, n);
  const double* a = shape == cross ? z.a.data() : d.a.data();
  const double* b = shape == cross ? d.a.data() : u.a.data();
  const int nc = shape == scores ? n / 2 : n;
  for (auto _ : state) {
    if (plain_loops)
      plain::produit(a, ld, b, ld, c.a.data(), ld, n, n, nc);
    else
      produit(a, ld, b, ld, c.a.data(), ld, n, n, nc);
    benchmark::DoNotOptimize(c.a.data());
    benchmark::ClobberMemory();
  }
}

void bm_gaussj(benchmark::State& state, bool plain_loops) {
  const int n = static_cast<int>(state.range(0));
  const matrix x = bench_inputs::normal_matrix(n + n / 2, n, 21);
  matrix a = x;
  // The unit tests compare gaussj with its plain loop at their capacity of 100; here,
  // at capacity 500, the two inverses must be the same bits too.
  {
    matrix fast = x, ref = x;
    gaussj(fast.a.data(), n, ld);
    plain::gaussj(ref.a.data(), n, ld);
    if (std::memcmp(fast.a.data(), ref.a.data(), fast.a.size() * sizeof(double)) != 0) {
      state.SkipWithError("gaussj differs from its plain loop");
      return;
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    a = x;
    state.ResumeTiming();
    if (plain_loops)
      plain::gaussj(a.a.data(), n, ld);
    else
      gaussj(a.a.data(), n, ld);
    benchmark::ClobberMemory();
  }
}

// tred2 then tqli on D'D with the eigenvectors, as the Householder route runs them.
void bm_tred2_tqli(benchmark::State& state, bool plain_loops) {
  const int n = static_cast<int>(state.range(0));
  const matrix x = bench_inputs::cross_product(n, 31);
  matrix a = x;
  std::vector<double> d(ld), e(ld);
  for (auto _ : state) {
    state.PauseTiming();
    a = x;
    state.ResumeTiming();
    if (plain_loops) {
      plain::tred2(a.a.data(), n, ld, d.data(), e.data());
      plain::tqli(d.data(), e.data(), n, ld, a.a.data());
    } else {
      tred2(a.a.data(), n, ld, d.data(), e.data());
      tqli(d.data(), e.data(), n, ld, a.a.data());
    }
    benchmark::ClobberMemory();
  }
}

// The two halves apart, fast form only, to see where the time goes.
void bm_tred2(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const matrix x = bench_inputs::cross_product(n, 31);
  matrix a = x;
  std::vector<double> d(ld), e(ld);
  for (auto _ : state) {
    state.PauseTiming();
    a = x;
    state.ResumeTiming();
    tred2(a.a.data(), n, ld, d.data(), e.data());
    benchmark::ClobberMemory();
  }
}

void bm_tqli(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  matrix x = bench_inputs::cross_product(n, 31);
  std::vector<double> d0(ld), e0(ld), d(ld), e(ld);
  tred2(x.a.data(), n, ld, d0.data(), e0.data());
  matrix a = x;
  for (auto _ : state) {
    state.PauseTiming();
    a = x;
    d = d0;
    e = e0;
    state.ResumeTiming();
    tqli(d.data(), e.data(), n, ld, a.a.data());
    benchmark::ClobberMemory();
  }
}

// svdcmp of a centred table: square (the tall case at n = p) and tall (500 rows, as the
// program passes a table with more objects than species, or the transpose of a wide one).
void bm_svdcmp(benchmark::State& state, bool tall, bool plain_loops) {
  const int n = static_cast<int>(state.range(0));
  const int m = tall ? ld : n;
  const matrix x = bench_inputs::centred_counts(m, n, 41);
  matrix a = x, v(n, n);
  std::vector<double> w(ld), t(ld);
  for (auto _ : state) {
    state.PauseTiming();
    a = x;
    state.ResumeTiming();
    if (plain_loops)
      plain::svdcmp(m, n, a.a.data(), v.a.data(), w.data(), t.data(), ld);
    else
      svdcmp(m, n, a.a.data(), v.a.data(), w.data(), t.data(), ld);
    benchmark::ClobberMemory();
  }
}

void orders(benchmark::internal::Benchmark* b) {
  b->Arg(100)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

// Tall tables have 500 rows; at 500 columns they are the square case.
void tall_orders(benchmark::internal::Benchmark* b) {
  b->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

}  // namespace

BENCHMARK_CAPTURE(bm_produit, cross, cross, false)->Apply(orders);
BENCHMARK_CAPTURE(bm_produit, cross_plain, cross, true)->Apply(orders);
BENCHMARK_CAPTURE(bm_produit, conversion, conversion, false)->Apply(orders);
BENCHMARK_CAPTURE(bm_produit, conversion_plain, conversion, true)->Apply(orders);
BENCHMARK_CAPTURE(bm_produit, scores, scores, false)->Apply(orders);
BENCHMARK_CAPTURE(bm_produit, scores_plain, scores, true)->Apply(orders);
BENCHMARK_CAPTURE(bm_gaussj, fast, false)->Apply(orders);
BENCHMARK_CAPTURE(bm_gaussj, plain, true)->Apply(orders);
BENCHMARK_CAPTURE(bm_tred2_tqli, fast, false)->Apply(orders);
BENCHMARK_CAPTURE(bm_tred2_tqli, plain, true)->Apply(orders);
BENCHMARK(bm_tred2)->Apply(orders);
BENCHMARK(bm_tqli)->Apply(orders);
BENCHMARK_CAPTURE(bm_svdcmp, square, false, false)->Apply(orders);
BENCHMARK_CAPTURE(bm_svdcmp, square_plain, false, true)->Apply(orders);
BENCHMARK_CAPTURE(bm_svdcmp, tall, true, false)->Apply(tall_orders);
BENCHMARK_CAPTURE(bm_svdcmp, tall_plain, true, true)->Apply(tall_orders);

BENCHMARK_MAIN();
