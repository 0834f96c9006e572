// Time to write a report of 750,000 values (three 500 x 500 matrices, in the report's
// matrix layout) to a report file through the program's own channel layer: the writer
// that every report of canordo goes through. Prints the median of seven writes.
//   usage: report_bench [file]   (default: report-bench.txt in the current folder)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "textio/channels.h"

int main(int argc, char** argv) {
  const std::string name = argc > 1 ? argv[1] : "report-bench.txt";
  channels_init();
  // Report-like values: centred abundances scaled down, between about -4 and 4.
  bench_inputs::matrix a = bench_inputs::centred_counts(500, 500, 51);
  for (double& v : a.a) v /= 10.0;

  constexpr int matrices = 3;
  std::vector<double> ms;
  for (int r = 0; r < 7; ++r) {
    const auto start = std::chrono::steady_clock::now();
    open_by_name(7, name);
    release_report();
    for (int k = 0; k < matrices; ++k) print_matrix(7, a.a.data(), 500, 500, bench_inputs::ld);
    close_channel(7);
    const auto end = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("report writing: %d values in %.1f ms (median of %zu, fastest %.1f ms)\n",
              matrices * 500 * 500, ms[ms.size() / 2], ms.size(), ms.front());
  return 0;
}
