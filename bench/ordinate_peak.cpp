// Peak resident memory and time of ordinate() alone, the engine of canordo-batch: the
// console's data file is read, the process's peak mark reset (Linux), then one analysis
// (RDA, both analyses when m > 0, Householder, or the decomposition with a second
// argument) runs with its result kept.
//   usage: ordinate_peak data.txt [svd]
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "analysis/ordinate.h"
#include "input/datafile.h"

namespace {

// A line "key: value kB" of /proc/self/status, in kB.
long status_kb(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(line.find(':') + 1));
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: ordinate_peak data.txt [svd]\n", stderr);
    return 2;
  }
  data_table d;
  {
    std::ifstream f(argv[1]);
    std::stringstream text;
    text << f.rdbuf();
    data_error e;
    if (!parse_data_text(text.str(), d, e)) {
      std::fputs("ordinate_peak: the data file was refused\n", stderr);
      return 2;
    }
  }
  {
    std::ofstream reset("/proc/self/clear_refs");  // the peak mark becomes the current size
    reset << "5";
  }
  const long before = status_kb("VmRSS:");
  ordination_input in;
  in.n = d.n, in.p = d.p, in.m = d.m;
  in.y = d.y.data(), in.ldy = d.n;
  in.x = d.x.data(), in.ldx = d.n;
  if (argc > 2) in.eigmethod = eigen_route::svd;
  const auto start = std::chrono::steady_clock::now();
  const ordination_result r = ordinate(in);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  const long peak = status_kb("VmHWM:");
  const double data_mb = 8.0 * (double(d.n) * d.p + double(d.n) * d.m) / 1e6;
  std::printf(
      "%d x %d (m = %d): data %.1f MB as doubles; resident %.1f MB before, peak %.1f MB "
      "during ordinate (+%.1f MB); %.2f s; fault %d\n",
      d.n, d.p, d.m, data_mb, before / 1e3, peak / 1e3, (peak - before) / 1e3, seconds.count(),
      int(r.refused.kind));
  return 0;
}
